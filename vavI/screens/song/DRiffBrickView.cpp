/*
 * A brick draws one cell of the riff list and turns presses and drops into requests. TargetChanged
 * binds it: it hands the riff the cell's colour and place, then caches the title that drawing
 * uses. A press is recorded in MouseDown and ends either as a drag in MouseMoved or as a click in
 * MouseUp. Menu choices come back through TargetValueChanged, the same entry that reports a
 * changed title. Copies and new riffs go to the application as commands through RequestRiff, and
 * the cell shows "Loading" until a riff arrives.
 */
#include "screens/song/DRiffBrickView.h"

#include "collaboration/DRiffBridge.h"
#include "controls/FitText.h"
#include "foundation/parameters/ParameterKeys.h"
#include "riffs/DRiffBay.h"
#include "riffs/recorder/DRiffRecorderBay.h"
#include "riffs/song/DRiffSwitcher.h"
#include "screens/ScreensMessages.h"
#include "screens/song/DRiffListView.h"
#include "windowing/DWindow.h"
#include "windowing/dialogs/DMessageDialog.h"
#include "windowing/graphics/DBitmapContext.h"

#include <cmath>

namespace marrowfen {

namespace {

// These texts double as identifiers: ObeyMenu compares the chosen text with the same constants.
constexpr char kMenuSwitch[] = "Switch Riff";
constexpr char kMenuDuplicate[] = "Duplicate Riff";
constexpr char kMenuExport[] = "Export Riff";
constexpr char kMenuDelete[] = "Delete Riff";

// The numbers of the frames in the brick's image, as AttachedToWindow loads them.
enum Frame { kEmptyFrame, kRiffFrame, kCurrentFrame };

constexpr float kDragThreshold = 0.2f;
constexpr float kDragOpacity = 0.7f;
constexpr DColor kNameColor{0, 0, 0};

/// In a shared song a riff is deleted only by the musician who made it.
bool MayDelete(const DRiffBay& riff)
{
    const DRiffBridge* bridge = DRiffBridge::Connected();
    return !bridge || bridge->UserName() == riff.GetCreator();
}

void DrawName(DGraphicsContext& context, const std::string& name, const DRect& box, const DFont& font)
{
    // The negative inset grows the clip above and below the box, so tall letters and descenders
    // stay whole while the width is still enforced.
    const DScopedState state(context, {.clip = true, .clipRect = box.Inset(0, -box.height), .fillColor = kNameColor});
    context.DrawStringCentered(name, box, font, /*centerVertically=*/true);
}

} // namespace

DRiffBrickView::DRiffBrickView(const std::string& name, DPanelResourcePtr resource, int index)
    : DPanelControl(name, std::move(resource), index)
{
    AddChild(mMenuSelection);
    // Filled before the observer is added, so this first list is not reported to
    // TargetValueChanged.
    UpdateMenuChoices();
    mMenuSelection.AddObserver(this);
    mMenu.SetTarget(&mMenuSelection);
}

DRiffBay* DRiffBrickView::Riff() const
{
    return Target<DRiffBay>();
}

std::string DRiffBrickView::ShownName() const
{
    // Text can be measured only with a graphics context; without one the title is returned uncut.
    const auto context = GraphicsContext();
    if (!context)
        return mName;
    const auto widthOf = [&](const std::string& text) { return context->StringWidth(text, Font()); };
    return CutToWidth(mName, mTextRect.width, widthOf);
}

void DRiffBrickView::SetListPosition(int64_t column, int64_t row)
{
    mColumn = column;
    mRow = row;
}

void DRiffBrickView::SetHighlighted(bool highlighted)
{
    // Besides choosing the frame to draw, this flag keeps SelectRiff from posting a riff that is
    // already current.
    mCurrent = highlighted;
    Invalidate();
}

void DRiffBrickView::ClearLoading()
{
    mLoading = false;
    Invalidate();
}

// Binding

void DRiffBrickView::TargetChanged()
{
    // A press begun on the old riff must not act on the new one, since MouseMoved and MouseUp ask
    // for Riff() only when they run.
    SetPress(Press::None);
    // The old title is let go before the reference is cleared; otherwise a riff that has left this
    // brick would go on notifying it.
    if (DNode* title = mTitleNode.Get())
        title->RemoveObserver(this);
    mTitleNode = {};
    mName.clear();

    if (DRiffBay* riff = Riff()) {
        riff->SetColor(Background().color);
        // Where the list had room for it, which is no move of the user's when the song's place for it was taken.
        riff->SetListColumnRow(mColumn, mRow);
        mTitleNode = &riff->TitleNode();
        riff->TitleNode().AddObserver(this);
        mName = riff->GetTitle();
        // Cleared only when a riff arrives: a change to no target leaves a pending request
        // showing.
        mLoading = false;
        // Whether Delete is offered depends on the creator of this riff.
        UpdateMenuChoices();
    }
    Invalidate();
}

void DRiffBrickView::TargetValueChanged(const DMessagePtr& notice)
{
    // The menu's choice is checked first, and does not depend on the brick having a riff.
    if (const auto choice = notice->FindString(mMenuSelection.Path()))
        return ObeyMenu(*choice);
    if (const DRiffBay* riff = Riff(); riff && notice->Has(BoundPath() + ".title")) {
        mName = riff->GetTitle();
        Invalidate();
    }
}

// Drawing

void DRiffBrickView::AttachedToWindow()
{
    DPanelControl::AttachedToWindow();
    LoadFrame(ImageKind::Visual, kEmptyFrame, mEmptyImage);
    LoadFrame(ImageKind::Visual, kRiffFrame, mRiffImage);
    LoadFrame(ImageKind::Visual, kCurrentFrame, mCurrentImage);
    // The mask marks the area of the name, so it is loaded before its bounds are read, and the
    // font size follows from their height.
    LoadMask(0);
    mTextRect = MaskBounds();
    Font().SetFace("ZiduMedium");
    Font().SetSize(mTextRect.height);
}

void DRiffBrickView::Draw(const DRect&)
{
    DGraphicsContext& context = *GraphicsContext();
    DGraphicsState state = DrawingState();
    state.fillColor = Background().color;
    state.antialias = true;
    const DScopedState scope(context, state);
    context.FillRect(WindowFrame());

    if (Riff()) {
        DrawFrame(mCurrent ? mCurrentImage : mRiffImage);
        DrawName(context, ShownName(), ToWindow(mTextRect), Font());
    } else if (mLoading) {
        DrawFrame(mRiffImage);
        DrawName(context, "Loading", ToWindow(mTextRect), Font());
    } else {
        DrawFrame(mEmptyImage);
    }
}

std::shared_ptr<DBitmap> DRiffBrickView::MakeDragImage()
{
    // The image is in device pixels with the brick's corner as its origin. Hence the text box is
    // converted without ToWindow, and the font grows with the window: size 10 at a scale of 2
    // becomes 20.
    const auto image = std::make_shared<DBitmapContext>(mRiffImage.Width(), mRiffImage.Height(), GraphicsContext());
    const DScopedState state(*image, {.fillColor = Background().color});
    image->FillRect({0, 0, static_cast<float>(image->Width()), static_cast<float>(image->Height())});
    image->DrawBitmapAt(mRiffImage, 0, 0);

    DFont font = Font();
    font.SetSize(font.Size() * Window()->GetScale().y);
    DrawName(*image, ShownName(), GraphicsContext()->ToDeviceRect(mTextRect), font);
    return image;
}

// The mouse

void DRiffBrickView::SetPress(Press press)
{
    // The press and the mouse listening change together, so mPress should be set only through
    // here.
    mPress = press;
    SetMouseListener(press != Press::None);
}

void DRiffBrickView::MouseDown(DPoint point, int buttons)
{
    if (mLoading || !Riff())
        return;
    mPressPoint = point;
    if (buttons & kPrimaryButton)
        SetPress(Press::Primary);
    else if (buttons & kSecondaryButton)
        SetPress(Press::Secondary);
}

void DRiffBrickView::MouseMoved(DPoint point, int)
{
    const DPoint moved = point - mPressPoint;
    // Either axis is enough: a move of (0.25, 0) starts a drag, one of (0.15, 0.15) does not.
    if (mPress == Press::None || (std::abs(moved.x) < kDragThreshold && std::abs(moved.y) < kDragThreshold))
        return;

    const DMessagePtr payload = MakeMessage(kMsgRiffDrag);
    // The key under which the riff travels is what tells DropRiff to move or to copy it.
    payload->SetNode(mPress == Press::Primary ? kKeyDraggedRiff : kKeyCopiedRiff, Riff());
    payload->SetNode(kKeyDragBrick, this, ItemTag::RiffBrick);
    // Held where it was pressed: a quick hand is far off the brick by the first move.
    Window()->BeginDrag(AbsoluteOrigin() + point, MakeDragImage(), kDragOpacity, mPressPoint, payload);
    // The drag has taken over, so a later MouseUp here finds no press and neither selects nor
    // opens the menu.
    SetPress(Press::None);
    if (auto* list = dynamic_cast<DRiffListView*>(ParentView()))
        list->SetDragScrolling(true);
}

void DRiffBrickView::MouseUp(DPoint point, int)
{
    // Kept aside because SetPress clears it. A release outside the brick then cancels the click.
    const Press press = mPress;
    SetPress(Press::None);
    SetCursor(CursorType::Arrow);
    if (!BoundsContain(point))
        return;
    if (press == Press::Primary)
        SelectRiff();
    else if (press == Press::Secondary)
        OpenMenu();
}

void DRiffBrickView::SelectRiff()
{
    if (auto* switcher = FindNode<DRiffSwitcher>(kPathSwitcher); switcher && !mCurrent)
        switcher->PostSelectRiff(Riff());
}

// The menu

void DRiffBrickView::UpdateMenuChoices()
{
    std::vector<std::string> choices{kMenuSwitch, kMenuDuplicate, kMenuExport};
    if (const DRiffBay* riff = Riff(); !riff || MayDelete(*riff))
        choices.emplace_back(kMenuDelete);
    mMenuSelection.SetChoices(choices);
}

void DRiffBrickView::OpenMenu()
{
    // Worked out again at each opening, since a bridge may have connected or gone since the riff
    // was bound.
    UpdateMenuChoices();
    const DRect frame = GraphicsContext()->ToDeviceRect(WindowFrame());
    mMenu.Popup(Window()->GetScreenPosition() + DPoint{frame.x, frame.Bottom()});
}

void DRiffBrickView::ObeyMenu(const std::string& choice)
{
    DRiffBay* riff = Riff();
    if (!riff)
        return;
    if (choice == kMenuSwitch)
        SelectRiff();
    else if (choice == kMenuDuplicate)
        SendCopyRiff(riff, /*placeHere=*/false);
    else if (choice == kMenuExport)
        SendMessageTo(kPathApp, MakeCommand(kCmdSaveRiff));
    else if (choice == kMenuDelete)
        SendMessageTo(kPathApp, MakeCommand(kCmdDeleteRiff, {{kKeyRiff, riff}}));
}

// Drops

void DRiffBrickView::Drop(const DMessagePtr& message)
{
    // A message without the key falls back to kMsgData, which matches neither kind of drag and is
    // ignored. A riff needs an empty brick, a layer may land on either.
    const int32_t dragged = message->Int32Or(kKeyDragging, kMsgData);
    if (dragged == kMsgRiffDrag && !Riff())
        DropRiff(*message);
    else if (dragged == kMsgLayerDrag)
        DropLayer(*message);
}

void DRiffBrickView::DropRiff(const DMessage& payload)
{
    // Only the riff's stored place changes here. The list watches that place and moves the riff to
    // this brick in ColumnRowChanged.
    if (auto* moved = payload.GetNode<DRiffBay>(kKeyDraggedRiff))
        moved->SetListPosition(mColumn, mRow);
    else if (auto* copied = payload.GetNode<DRiffBay>(kKeyCopiedRiff))
        SendCopyRiff(copied, /*placeHere=*/true);
}

void DRiffBrickView::DropLayer(const DMessage& payload)
{
    const DRiffBay* riff = Riff();
    // An empty brick asks for a new riff made from the layer; an occupied one adds the layer to
    // its riff, provided the lengths agree.
    if (!riff) {
        if (payload.StringOr(kKeyPath).starts_with(kPathSongLayersRiff))
            return RefuseLayer("This layer (origin SongLayers) cannot be copied.");
        return SendCopyLayer(payload, /*placeHere=*/true);
    }
    // A payload that names no length counts as 0, and so is refused by a riff of any other length.
    if (payload.Int64Or(kKeyRiffLengthInSamples, 0) != riff->GetTransport()->LengthInSamples())
        return RefuseLayer("The layer you are trying to copy is a different length than this Riff.");

    const DMessagePtr request = MakeMessage(kMsgAddLayer);
    request->MergeItems(payload);
    SendMessage(riff->GetRecorder(), request);
}

void DRiffBrickView::RefuseLayer(const std::string& reason)
{
    DMessageDialog(DMessageType::Error, "Copy Layer Not Possible", reason).ShowBlocking(Window());
}

void DRiffBrickView::SendCopyRiff(DRiffBay* riff, bool placeHere)
{
    RequestRiff(MakeCommand(kCmdCopyRiff, {{kKeyRiff, riff}}), placeHere);
}

void DRiffBrickView::SendCopyLayer(const DMessage& layer, bool placeHere)
{
    const DMessagePtr command = MakeCommand(kCmdNewRiff, {{kKeyCopyLayer, kKeyCopyLayer}});
    command->MergeItems(layer);
    RequestRiff(command, placeHere);
}

void DRiffBrickView::RequestRiff(const DMessagePtr& command, bool placeHere)
{
    command->SetNode(kKeyBrickView, this);
    if (placeHere) {
        command->SetInt64(kKeyListColumn, mColumn);
        command->SetInt64(kKeyListRow, mRow);
        // Set before the command goes out, because the answer clears it through TargetChanged or
        // ClearLoading. Until then MouseDown ignores the brick.
        mLoading = true;
        Invalidate();
    }
    SendMessageTo(kPathApp, command);
}

} // namespace marrowfen
