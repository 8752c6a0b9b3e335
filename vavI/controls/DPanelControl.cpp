/*
 * Gives a panel control its look, shape and edit messages. Frames come from the resource through
 * LoadFrame, which checks the range, and a mask frame becomes the shape that HitTest, MaskBounds
 * and the disabled shade read from mMask. Attaching and drawing need a graphics context to convert
 * between device pixels and logical units. A vertical drag runs from BeginVerticalDrag through
 * calls of TakeRise to EndVerticalDrag.
 */
#include "controls/DPanelControl.h"

#include "controls/ControlsMessages.h"
#include "windowing/graphics/DBitmapContext.h"

#include <algorithm>
#include <utility>

namespace marrowfen {

namespace {

constexpr DColor kDisabledShade{0, 0, 0, 150};
constexpr int kHalfBright = 128;

// Black outside the mask.
int Grey(const DBitmapContext& mask, int x, int y)
{
    return mask.GetPixel(x, y).blue;
}

DRect BrightBox(const DBitmapContext& mask)
{
    // The edges start inverted, so a mask without a bright pixel leaves right at 0, not above
    // left, and gives an empty box.
    int left = mask.Width(), top = mask.Height(), right = 0, bottom = 0;
    for (int y = 0; y < mask.Height(); ++y) {
        for (int x = 0; x < mask.Width(); ++x) {
            if (Grey(mask, x, y) > kHalfBright) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
        }
    }
    if (right <= left)
        return {};

    // A soft edge counts for the part of a pixel that it covers.
    const auto cover = [&](int x, int y) { return static_cast<float>(Grey(mask, x, y)) / 255; };
    const int middleX = (left + right) / 2;
    const int middleY = (top + bottom) / 2;
    return DRect::FromEdges(
        static_cast<float>(left) - cover(left - 1, middleY), static_cast<float>(top) - cover(middleX, top - 1),
        static_cast<float>(right) + cover(right + 1, middleY), static_cast<float>(bottom) + cover(middleX, bottom + 1));
}

} // namespace

DPanelControl::DPanelControl(const std::string& name, DPanelResourcePtr resource, int index)
    : DView(name, {}), mResource(std::move(resource)), mDescriptionIndex(index), mDescription(MakeMessage())
{
    // With kNoControl the resource is not asked, neither here nor in FrameCount.
    if (index != kNoControl)
        mResource->ControlDescription(index, mDescription);
}

// Defaulted here because the header only declares DBitmapContext, and unique_ptr needs the full
// type to delete the mask.
DPanelControl::~DPanelControl() = default;

void DPanelControl::SetMask(const DBitmap& image)
{
    mMask = image.IsValid() ? std::make_unique<DBitmapContext>(image, true) : nullptr;
    // Forgets the loaded frame number, so that the next LoadMask does not skip its frame because
    // of an older mask.
    mMaskFrame = -1;
}

bool DPanelControl::HitTest(DPoint point) const
{
    if (!mMask || !GraphicsContext() || !BoundsContain(point))
        return false;
    const DRect bounds = GraphicsContext()->ToDeviceRect(Bounds());
    const DPoint pixel = GraphicsContext()->ToDevicePoint(point);
    // The mask is stretched over the control: with a mask 40 wide on bounds 80 pixels wide, pixel
    // 30 reads mask column 15. Any value but black is a hit, while BrightBox needs more than 128.
    const float x = static_cast<float>(mMask->Width()) / bounds.width * pixel.x;
    const float y = static_cast<float>(mMask->Height()) / bounds.height * pixel.y;
    return Grey(*mMask, static_cast<int>(x), static_cast<int>(y)) != 0;
}

DRect DPanelControl::MaskBounds() const
{
    // The box is empty without a context, so the conversion below runs only when there is one.
    const DRect box = mMask && GraphicsContext() ? BrightBox(*mMask) : DRect{};
    return box.IsEmpty() ? Bounds() : GraphicsContext()->FromDeviceRect(box);
}

void DPanelControl::SendBeginEdit()
{
    SendToTarget(MakeEditMessage(kMsgUserChangeBegan, BoundPath()));
}

void DPanelControl::SendEndEdit()
{
    SendToTarget(MakeEditMessage(kMsgUserChangeEnded, BoundPath()));
}

void DPanelControl::Handle(const DMessagePtr& message)
{
    if (message->What() == kMsgEnabled || message->What() == kMsgDisabled)
        mDisabled = message->What() == kMsgDisabled;
    DView::Handle(message);
}

void DPanelControl::AttachedToWindow()
{
    DBitmap first;
    LoadFrame(ImageKind::Visual, 0, first);
    const DPoint size =
        GraphicsContext()->FromDevicePoint({static_cast<float>(first.Width()), static_cast<float>(first.Height())});
    SetSize(size.x, size.y);
}

void DPanelControl::DrawOverChildren(const DRect&)
{
    if (!mDisabled)
        return;
    DGraphicsState state = DrawingState();
    state.fillColor = kDisabledShade;
    state.antialias = true;
    // Must keep its name: an unnamed object would be gone before the shade is drawn.
    const DScopedState pushed(*GraphicsContext(), state);
    GraphicsContext()->ShadeWithMask(mMask.get(), WindowFrame());
}

int DPanelControl::FrameCount(ImageKind kind) const
{
    return mDescriptionIndex == kNoControl ? 0 : mResource->FrameCount(mDescriptionIndex, kind);
}

bool DPanelControl::LoadFrame(ImageKind kind, int frame, DBitmap& into) const
{
    // Checked first because a resource may throw for a frame out of range, as DPanelZipResource
    // does.
    if (frame < 0 || frame >= FrameCount(kind))
        return false;
    mResource->LoadFrame(mDescriptionIndex, kind, frame, into);
    return true;
}

void DPanelControl::LoadMask(int frame)
{
    // With 2 mask frames, look 5 uses frame 1. With none the result is -1, which is not loaded, so
    // the present mask stays.
    frame = std::min(frame, FrameCount(ImageKind::Mask) - 1);
    DBitmap image;
    if (frame == mMaskFrame || !LoadFrame(ImageKind::Mask, frame, image))
        return;
    SetMask(image);
    // Set after SetMask, which resets the number to -1.
    mMaskFrame = frame;
}

void DPanelControl::DrawFrame(const DBitmap& frame)
{
    GraphicsContext()->DrawBitmapAtPoint(frame, WindowFrame().Origin());
}

DMessagePtr DPanelControl::MakeEditMessage(int code, const std::string& nodePath) const
{
    return MakeMessage(code, {{kKeyControlNode, nodePath}, {kKeyPanel, Path()}});
}

void DPanelControl::BeginVerticalDrag(DPoint point)
{
    SetMouseListener(true);
    SetCursor(CursorType::ResizeUpDown);
    mDraggingVertically = true;
    mLastDragY = point.y;
}

bool DPanelControl::EndVerticalDrag()
{
    // Clears the flag as it tests it, so a second call leaves the listener and the cursor alone.
    if (!std::exchange(mDraggingVertically, false))
        return false;
    SetMouseListener(false);
    SetCursor(CursorType::Arrow);
    return true;
}

float DPanelControl::TakeRise(DPoint point)
{
    // Old minus new, as y grows downwards: after a press at 100, a move to 90 gives 10 and then
    // one to 95 gives -5.
    return std::exchange(mLastDragY, point.y) - point.y;
}

} // namespace marrowfen
