/*
 * Shows the picture named by a string node and reacts to clicks according to how many choices the
 * node has. A new value passes through FollowIcon, which picks either a user's picture or a stock
 * one, and both end in LoadPicture. Pictures may take time to arrive, so the timer repeats the
 * load until no more waiting is needed. The grid of choices belongs to the window, and the button
 * closes it when its target changes, when it is detached and when it is destroyed.
 */
#include "controls/icons/DIconButton.h"

#include "collaboration/CollaborationMessages.h"
#include "controls/icons/DMatrixBitmapSelectorView.h"
#include "controls/icons/LayerIcons.h"
#include "foundation/UserAccount.h"
#include "foundation/files/PathNames.h"
#include "foundation/parameters/DControlStringNode.h"
#include "riffs/DCollaboration.h"
#include "riffs/layers/DRiffLayerBay.h"
#include "windowing/DWindow.h"
#include "windowing/graphics/DGraphicsContext.h"

#include <algorithm>
#include <utility>

namespace marrowfen {

namespace {

constexpr char kPathMonitorIcon[] = ".app.lb.mlyr.icon";
constexpr float kPictureInset = 0.4f;

// Above this line of the window, a layer's grid opens downwards.
constexpr float kRoomForGridAbove = 55.0f;

} // namespace

DIconButton::DIconButton(const std::string& name, DPanelResourcePtr resource, int index)
    : DPanelControl(name, std::move(resource), index)
{
    SetTransparent(true);
}

DIconButton::~DIconButton()
{
    CloseGrid();
}

void DIconButton::AttachedToWindow()
{
    DPanelControl::AttachedToWindow();
    LoadPicture();
}

void DIconButton::DetachedFromWindow()
{
    CloseGrid();
}

void DIconButton::TargetChanged()
{
    // An open grid was given the old target, so it must not stay up for the new one.
    CloseGrid();
    TargetValueChanged(TargetState());
}

void DIconButton::TargetValueChanged(const DMessagePtr&)
{
    if (auto* icon = Target<DControlStringNode>()) {
        FollowIcon(*icon);
        Invalidate();
    }
}

void DIconButton::FollowIcon(DControlStringNode& icon)
{
    const std::string value = icon.GetValue();
    const auto collaboration = DCollaboration::Current();
    const bool isOwnPicture = BoundPath() == kPathMonitorIcon && collaboration->IsAuthenticated();
    // Once the user's own picture is on show at this path, later values do not displace it while
    // the user is signed in.
    if (value == mShownPath || (isOwnPicture && IsUserIcon(mShownPath)))
        return;
    // Someone else's picture needs a connection; without one its value goes the stock way and may
    // be replaced by the default.
    if (IsUserIcon(value) && (isOwnPicture || collaboration->IsConnected()))
        ShowPicture(value);
    else
        ShowStockIcon(icon, value);
}

void DIconButton::ShowStockIcon(DControlStringNode& icon, const std::string& value)
{
    // A song from another computer holds that computer's path to the same stock picture.
    const std::string fileName = IsAbsolutePath(value) ? value.substr(value.rfind('/') + 1) : value;
    // Tries the value, then its bare file name, then the default, and takes the first that is a
    // known stock icon. A path such as "/other/icons/drum.png" is thus also tried as "drum.png".
    // If none is known, the old picture stays.
    for (const std::string& candidate : {value, fileName, std::string(DRiffLayerBay::kDefaultIcon)}) {
        if (StockIconPath(candidate).empty())
            continue;
        // Comes before the node is changed, so that a notice about the replacement finds
        // mShownPath already equal to it and FollowIcon stops there.
        ShowPicture(candidate);
        if (candidate != value)
            icon.ReadState(MakeMessage(kMsgReadState, {{icon.Path(), candidate}}));
        return;
    }
}

void DIconButton::ShowPicture(const std::string& value)
{
    mShownPath = value;
    LoadPicture();
}

void DIconButton::LoadPicture()
{
    // The result decides whether to ask again: the timer runs on while the load has to wait, and
    // stops otherwise.
    SetTimer(LoadIconOrWait(mShownPath, mPicture));
}

void DIconButton::Timer()
{
    LoadPicture();
    if (mPicture.IsValid())
        Invalidate();
}

void DIconButton::Draw(const DRect&)
{
    if (!mPicture.IsValid())
        return;
    const DRect whole{0, 0, static_cast<float>(mPicture.Width()), static_cast<float>(mPicture.Height())};
    GraphicsContext()->DrawBitmapPart(mPicture, whole, WindowFrame().Inset(kPictureInset, kPictureInset));
}

size_t DIconButton::ChoiceCount() const
{
    std::vector<std::string> choices;
    if (auto* icon = Target<DControlStringNode>())
        icon->GetChoices(choices);
    return choices.size();
}

void DIconButton::MouseDown(DPoint, int buttons)
{
    if (!Target<DControlStringNode>())
        return;
    // Any button opens the grid, but the profile is only armed by the primary one.
    if (ChoiceCount() > 1)
        OpenGrid();
    else if (buttons == kPrimaryButton)
        mMemberPageArmed = true;
}

void DIconButton::MouseUp(DPoint, int)
{
    const auto* icon = Target<DControlStringNode>();
    // The exchange stands first so that every release disarms the click, even if the other tests
    // fail. The choices are counted again because they may have changed since the press.
    if (!std::exchange(mMemberPageArmed, false) || !icon || ChoiceCount() > 1)
        return;
    SendMessage(DCollaboration::Current()->TrackerClient(),
                MakeCommand(kCmdShowMemberProfile, {{kKeyCreator, UserNameFromIconReference(icon->GetValue())}}));
}

void DIconButton::OpenGrid()
{
    auto made = std::make_unique<DMatrixBitmapSelectorView>("LayerIconSelector", DRect{});
    // The reference is taken before the move, which leaves the pointer empty.
    DMatrixBitmapSelectorView& grid = *made;
    Window()->SetPopupView(std::move(made));
    mGrid = &grid;
    grid.SetTarget(Target());

    const DRect button = WindowFrame();
    // A button at y 10 in the layer panel with a grid 40 high gets a bottom of 50, so the grid
    // starts level with the button. Elsewhere the grid ends level with the button's bottom edge
    // and grows upwards.
    const bool downwards = mInLayerPanel && button.y < kRoomForGridAbove;
    const float bottom = downwards ? button.y + grid.Frame().height : button.Bottom();
    // The height is read only now, since the grid was made with an empty frame. The bottom is held
    // within the window before the height is taken off.
    grid.SetPosition({button.Right(), std::min(bottom, Window()->RootView().Frame().Bottom()) - grid.Frame().height});
    grid.Invalidate();
}

void DIconButton::CloseGrid()
{
    if (auto* grid = mGrid.Get<DMatrixBitmapSelectorView>())
        grid->Close();
}

} // namespace marrowfen
