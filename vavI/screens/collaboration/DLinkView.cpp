/*
 * Shows a centred headline, an explanation and at most one button, all chosen from the state of
 * the collaboration tracker. CurrentContent turns that state into text, Shown and each notice
 * store it in mContent, and Draw paints only what is stored there. A click on the button signs out
 * directly, or opens the sign-in dialog and sends the tracker what was entered.
 */
#include "screens/collaboration/DLinkView.h"

#include "collaboration/DCollaborationTrackerClient.h"
#include "foundation/DAliasNode.h"
#include "screens/collaboration/DSignInDialog.h"
#include "windowing/graphics/DGraphicsContext.h"

namespace marrowfen {

namespace {

constexpr DColor kInk{0x1C, 0x26, 0x22};
constexpr DColor kCaption{0x4C, 0x56, 0x50};
constexpr DColor kDeck{0x23, 0x32, 0x2C};
constexpr DColor kChalk{0xF1, 0xF0, 0xE8};

constexpr float kHeadlineSize = 2.2f;
constexpr float kTextSize = 1.5f;
constexpr float kRowHeight = 3.0f;
constexpr float kHeadlineTop = 10.0f;
constexpr float kExplanationTop = 13.5f;
constexpr float kButtonTop = 18.5f;
constexpr float kButtonWidth = 12.0f;
constexpr float kButtonRadius = 0.4f;

} // namespace

DLinkView::DLinkView(const std::string& name, const DRect& frame) : DView(name, frame) {}

void DLinkView::SetScrollAlias(DAliasNode* alias)
{
    // The alias is left pointing at nothing, as this page has no list for it to follow.
    if (alias)
        alias->SetTarget(nullptr);
}

void DLinkView::Shown()
{
    if (DCollaborationTrackerClient* tracker = DCollaborationTrackerClient::Existing()) {
        tracker->AuthenticatedNode().AddObserver(this);
        tracker->LoginStatusNode().AddObserver(this);
    }
    // Read after observing has begun, so a change in between still brings a notice and is not
    // missed.
    mContent = CurrentContent();
}

void DLinkView::TargetValueChanged(const DMessagePtr&)
{
    // The notice itself is ignored: either observed node may have changed, and the whole content
    // is worked out again from both.
    mContent = CurrentContent();
    Invalidate();
}

DLinkView::Content DLinkView::CurrentContent()
{
    DCollaborationTrackerClient* tracker = DCollaborationTrackerClient::Existing();
    // This content has no third string, so its action stays empty, and with it Draw shows no
    // button and MouseUp ignores clicks.
    if (!tracker || TrackerEndpoint().host.empty())
        return {"No Jamlace service is set", "Jamlace shares a song between musicians. It needs a server, and none "
                                             "comes with Fretgrove."};
    if (tracker->IsAuthenticated())
        return {"Signed in as " + tracker->UserName(), "A shared song opens when the service invites you to it.",
                "Sign out"};
    // A status from the tracker takes the place of the invitation, while the button goes on
    // offering to sign in.
    const std::string status = tracker->LoginStatusNode().Value();
    return {"Jamlace", status.empty() ? "Sign in to share a song with other musicians." : status, "Sign in"};
}

DRect DLinkView::Row(float top, float height) const
{
    return {0, top, Frame().width, height};
}

DRect DLinkView::ButtonRect() const
{
    // Takes half of the spare width off each side: a frame 40 wide loses 14 on the left and 14 on
    // the right, which leaves 12.
    return Row(kButtonTop, kRowHeight).Inset((Frame().width - kButtonWidth) / 2, 0);
}

void DLinkView::Draw(const DRect&)
{
    DrawText(mContent.headline, Row(kHeadlineTop, kRowHeight), kHeadlineSize, kInk);
    DrawText(mContent.explanation, Row(kExplanationTop, kRowHeight), kTextSize, kCaption);
    if (!mContent.action.empty())
        DrawButton(mContent.action);
}

void DLinkView::DrawText(const std::string& text, const DRect& box, float size, DColor color)
{
    DGraphicsState state = DrawingState();
    state.antialias = true;
    state.fillColor = state.strokeColor = color;
    const DScopedState pushed(*GraphicsContext(), state);
    Font().SetSize(size);
    GraphicsContext()->DrawStringCentered(text, ToWindow(box), Font(), true);
}

void DLinkView::DrawButton(const std::string& title)
{
    DGraphicsContext& context = *GraphicsContext();
    DGraphicsState state = DrawingState();
    state.antialias = true;
    state.fillColor = kDeck;
    const DScopedState pushed(context, state);
    context.BeginPath();
    context.AddRoundedRect(ToWindow(ButtonRect()), kButtonRadius);
    context.FillPath();
    DrawText(title, ButtonRect(), kTextSize, kChalk);
}

void DLinkView::MouseUp(DPoint point, int)
{
    DCollaborationTrackerClient* tracker = DCollaborationTrackerClient::Existing();
    // Tests the same rectangle that DrawButton fills, here in the view's own coordinates.
    if (!tracker || mContent.action.empty() || !ButtonRect().Contains(point))
        return;
    if (tracker->IsAuthenticated())
        SendMessage(tracker, MakeCommand(kCmdLogout));
    else
        SignIn();
}

void DLinkView::SignIn()
{
    // MouseUp has already made sure that there is a tracker, which this line relies on.
    DSignInDialog dialog(DCollaborationTrackerClient::Existing()->UserName());
    dialog.ShowBlocking(Window());
    // Looked up again, since the tracker may have gone while the dialog was blocking. Without a
    // confirmed account nothing is sent.
    DCollaborationTrackerClient* tracker = DCollaborationTrackerClient::Existing();
    if (const std::optional<Credentials>& account = dialog.Account(); account && tracker)
        tracker->SendMessage(
            tracker, MakeCommand(kCmdLogin, {{kKeyUserName, account->userName}, {kKeyPassword, account->password}}));
}

} // namespace marrowfen
