/*
 * Draws a tab from bitmap pieces and turns clicks on it into messages to the nodes it is bound to.
 * Its lamp and selection flags follow those nodes: a click sends a value, and the flags change
 * when TargetValueChanged reads a notice. Drawing also records the lamp's rectangle, on which the
 * later hit tests depend. The choice node is not observed; its value is read afresh whenever the
 * arrow is drawn or a menu tab is clicked.
 */
#include "controls/selectors/DSelectorButton.h"

#include "controls/selectors/DSelectorPanelView.h"
#include "foundation/parameters/ActiveRiffBridge.h"
#include "foundation/parameters/DControlStringNode.h"
#include "windowing/DWindow.h"
#include "windowing/graphics/DGraphicsContext.h"

namespace marrowfen {

namespace {

constexpr char kFace[] = "ZiduMedium";
constexpr float kFontSize = 1.4f;
constexpr float kLineWidth = 0.2f;
constexpr DColor kInk{75, 57, 45, 255};
constexpr DColor kChosenArrowInk{0, 0, 0, 255};

// As parts of the tab's height.
constexpr float kBaseline = 0.8f;
constexpr float kArrowTop = 0.4f;
constexpr float kArrowTip = 0.65f;
constexpr float kArrowMargin = 0.1f;

// On a menu tab: how far left of the lamp the command strip lies, and how far right of the arrow a click may stray.
constexpr float kCommandStripOffset = 1.65f;
constexpr float kArrowSlack = 0.8f;

} // namespace

DSelectorButton::DSelectorButton(DPanelResourcePtr resource, const std::string& name, std::string value,
                                 std::string onOffPath, bool isMenu)
    : DPanelView(name, std::move(resource)), mIsMenu(isMenu), mValue(std::move(value)), mOnOffPath(std::move(onOffPath))
{
    Font().SetFace(kFace);
    Font().SetSize(kFontSize);
}

// Binding

void DSelectorButton::BindOnOffNode(DNode* node)
{
    Observe(mOnOffNode, node);
}

void DSelectorButton::BindSelectionNode(DNode* node)
{
    Observe(mSelectionNode, node);
}

void DSelectorButton::BindChoiceNode(DNode* node)
{
    // A node of another type counts as none, and the menu is given the same result, so both agree
    // on whether there are choices.
    mChoiceNode = dynamic_cast<DControlStringNode*>(node);
    mMenu.SetTarget(mChoiceNode.Get());
}

void DSelectorButton::Observe(DNodeRef& bound, DNode* node)
{
    // Going on with the same node would only remove and add the observer again and reread an
    // unchanged state.
    if (node == bound.Get())
        return;
    if (DNode* former = bound.Get())
        former->RemoveObserver(this);
    bound = node;
    if (!node)
        return;
    node->AddObserver(this);
    // The node's present state is passed through the ordinary handler, so the flag is right at
    // once and not only after the next change.
    const DMessagePtr state = MakeMessage(kMsgReadState);
    node->WriteState(state);
    TargetValueChanged(state);
}

void DSelectorButton::TargetValueChanged(const DMessagePtr& notice)
{
    const auto follow = [&](const DNodeRef& bound, std::string_view wanted, bool& flag) {
        const DNode* node = bound.Get();
        // A notice that says nothing about this node's path leaves the flag as it was.
        const std::string* value = node ? notice->PeekString(node->Path()) : nullptr;
        // The tab is repainted only when the flag flips: with the flag false, a value equal to the
        // wanted one turns it true, and the same notice again does nothing.
        if (value && flag != (*value == wanted)) {
            flag = !flag;
            Invalidate();
        }
    };
    follow(mOnOffNode, kSwitchOn, mOn);
    follow(mSelectionNode, mValue, mSelected);
}

void DSelectorButton::TargetRemoved(DNode* node)
{
    if (node == mOnOffNode.Address())
        mOnOffNode = {};
    else if (node == mSelectionNode.Address())
        mSelectionNode = {};
}

// Drawing

void DSelectorButton::AttachedToWindow()
{
    // Front tabs use frames 0 and 1, back tabs 2 and 3. The second frame of each pair is read only
    // for the right piece, with its lamp on.
    for (const auto& [pieces, frame] : {std::pair{&mFront, 0}, std::pair{&mBack, 2}}) {
        LoadPiece("selectleft", frame, pieces->left);
        LoadPiece("selectmid", frame, pieces->middle);
        LoadPiece("selectright", frame, pieces->rightOff);
        LoadPiece("selectright", frame + 1, pieces->rightOn);
    }
}

void DSelectorButton::LoadPiece(const std::string& description, int frame, DBitmap& into)
{
    const int index = IndexOfControl(description);
    // A control or frame that the resource lacks leaves the bitmap empty, which DrawPieces has to
    // allow for.
    if (index != kNoControl && frame < Resource()->FrameCount(index, ImageKind::Visual))
        Resource()->LoadFrame(index, ImageKind::Visual, frame, into);
}

float DSelectorButton::WidthOf(const DBitmap& piece) const
{
    return GraphicsContext()->FromDeviceX(static_cast<float>(piece.Width()));
}

float DSelectorButton::PreferredWidth() const
{
    // Two middle pieces pad the name, and a menu tab needs two more for its arrow. With a middle
    // piece 0.5 wide, that is 1 or 2 units.
    const float padding = (mIsMenu ? 4.0f : 2.0f) * WidthOf(mBack.middle);
    return GraphicsContext()->StringWidth(Name(), Font()) + WidthOf(mBack.rightOff) + padding;
}

DRect DSelectorButton::ArrowRect() const
{
    // The box starts after the left piece, is two middle pieces wide and loses a tenth of the
    // height at top and bottom: a tab 3 high leaves 2.4.
    return DRect{WidthOf(mFront.left), 0, 2 * WidthOf(mFront.middle), Frame().height}.Inset(0, kArrowMargin *
                                                                                                   Frame().height);
}

void DSelectorButton::Draw(const DRect&)
{
    DGraphicsState state = DrawingState();
    state.strokeColor = state.fillColor = kInk;
    state.lineWidth = kLineWidth;
    state.antialias = true;
    const DScopedState pushed(*GraphicsContext(), state);
    const Pieces& pieces = IsInFront() ? mFront : mBack;
    DrawPieces(pieces);
    DrawName(pieces);
    if (mIsMenu)
        DrawArrow(pieces);
}

void DSelectorButton::DrawPieces(const Pieces& pieces)
{
    float x = 0;
    const auto append = [&](const DBitmap& piece) {
        GraphicsContext()->DrawBitmapAtPoint(piece, AbsoluteOrigin() + DPoint{x, 0});
        x += WidthOf(piece);
    };
    const DBitmap& right = mOn ? pieces.rightOn : pieces.rightOff;
    append(pieces.left);
    // An empty middle piece would not advance x and the loop would never end. With width 10, left
    // and middle 1 and right 2, it adds six pieces and stops at x = 7, so the right piece ends at
    // 9.
    while (pieces.middle.IsValid() && x + WidthOf(pieces.middle) + WidthOf(right) < Bounds().width)
        append(pieces.middle);
    // The lamp's rectangle then stays empty along with the missing right piece.
    if (mOnOffPath.empty())
        return;
    const DRect pixels{0, 0, static_cast<float>(right.Width()), static_cast<float>(right.Height())};
    mLampRect = GraphicsContext()->FromDeviceRect(pixels).Offset({x, 0});
    append(right);
}

void DSelectorButton::DrawName(const Pieces& pieces)
{
    // A menu tab's name begins past the arrow, which takes up two middle pieces.
    const float x = WidthOf(pieces.left) + (mIsMenu ? 2 * WidthOf(pieces.middle) : 0.0f);
    const DRect box{x, 0, Bounds().width - x - WidthOf(pieces.rightOff), kBaseline * Bounds().height};
    GraphicsContext()->DrawString(Name(), ToWindow(box), Font(), kTextUpperCase);
}

void DSelectorButton::DrawArrow(const Pieces& pieces)
{
    DGraphicsContext& context = *GraphicsContext();
    // Starting from the current state keeps the settings that Draw pushed; only the fill changes,
    // to black, when a choice is set.
    DGraphicsState state = context.CurrentState();
    if (const auto* choice = mChoiceNode.Get<DControlStringNode>(); choice && !choice->Equals(""))
        state.fillColor = kChosenArrowInk;
    const DScopedState pushed(context, state);

    const float half = WidthOf(pieces.middle);
    const DPoint left = AbsoluteOrigin() + DPoint{WidthOf(pieces.left), kArrowTop * Frame().height};
    const DPoint right = left + DPoint{2 * half, 0};
    // The triangle points down: on a tab 4 high its upper edge lies at 1.6 and its tip at 2.6.
    const DPoint tip = left + DPoint{half, (kArrowTip - kArrowTop) * Frame().height};
    context.BeginPath();
    context.AddLine(left, right);
    context.AddLine(right, tip);
    context.AddLine(tip, left);
    context.FillPath();
}

// Clicks

void DSelectorButton::MouseDown(DPoint point, int)
{
    if (mIsMenu)
        ClickMenuTab(point);
    else
        ClickPlainTab(point);
}

void DSelectorButton::ClickPlainTab(DPoint point)
{
    // A click on a bound lamp toggles it without selecting the tab. Without an on/off node, the
    // same spot selects like the rest of the tab.
    if (DNode* onOff = mOnOffNode.Get(); onOff && IsStrictlyInside(point, mLampRect)) {
        // The report comes first because both calls derive the new value from mOn, which a notice
        // of the sent value flips.
        ReportToggle(*onOff);
        SendValue(*onOff, OtherLampValue());
    } else if (DNode* selection = mSelectionNode.Get()) {
        SendValue(*selection, mValue);
        // The bar is told even if this tab's value was selected already, which is how a click
        // revives an inactive bar.
        if (auto* bar = dynamic_cast<DSelectorPanelView*>(Parent()))
            bar->TabSelected(this);
    }
}

void DSelectorButton::ClickMenuTab(DPoint point)
{
    const auto* choice = mChoiceNode.Get<DControlStringNode>();
    if (!choice)
        return;
    DRect nearArrow = ArrowRect();
    nearArrow.width += kArrowSlack;

    // The order settles overlaps. While nothing is chosen, a click anywhere opens the menu; after
    // that the arrow itself, the lamp and the command strip take precedence over the slack beside
    // the arrow.
    if (choice->Equals("") || IsStrictlyInside(point, ArrowRect()))
        OpenMenu();
    else if (mOnOffNode && IsStrictlyInside(point, mLampRect))
        SendValue(*mOnOffNode.Get(), OtherLampValue());
    else if (IsStrictlyInside(point, mLampRect.Offset({-kCommandStripOffset, 0})))
        SendMessageTo(kPathApp, MakeCommand(Name()));
    else if (IsStrictlyInside(point, nearArrow))
        OpenMenu();
}

const char* DSelectorButton::OtherLampValue() const
{
    return mOn ? kSwitchOff : kSwitchOn;
}

void DSelectorButton::ReportToggle(const DNode& onOff)
{
    DNode* bridge = ActiveRiffBridge();
    // Without a bridge the bound path is marked as modified instead. With one, only a node on a
    // riff path is reported, and the message carries both the path and the value it is about to
    // get.
    if (!bridge)
        MarkModified(BoundPath());
    else if (IsRiffPath(onOff.Path()))
        SendMessage(bridge,
                    MakeMessage(kMsgReportChange, {{kKeyPath, onOff.Path()}, {onOff.Path(), OtherLampValue()}}));
}

void DSelectorButton::SendValue(DNode& node, const std::string& value)
{
    // The value travels under the node's own path, the same key that TargetValueChanged looks up.
    mSent.Send(*this, &node, MakeMessage(kMsgReadState, {{node.Path(), value}}));
}

void DSelectorButton::OpenMenu()
{
    mMenu.Popup(Window()->GetScreenPosition() + GraphicsContext()->ToDevicePoint(AbsoluteOrigin()));
}

} // namespace marrowfen
