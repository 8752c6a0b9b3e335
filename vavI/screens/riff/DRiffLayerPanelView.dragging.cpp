// Dragging a layer out of its panel: to another place in the stack, or onto another riff.

#include "screens/riff/DRiffLayerPanelView.h"

#include "controls/FitText.h"
#include "foundation/UserAccount.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "foundation/files/PathNames.h"
#include "riffs/DCollaboration.h"
#include "riffs/DRiffBay.h"
#include "riffs/layers/DRiffLayerBay.h"
#include "screens/ScreensMessages.h"
#include "screens/riff/DRiffView.h"
#include "windowing/DWindow.h"
#include "windowing/graphics/DBitmapContext.h"

#include <cmath>

namespace marrowfen {

namespace {

// Compared with each axis on its own, in view units.
constexpr float kDragThreshold = 0.199f; // Two pixels, less what rounding may take off them.
constexpr float kDragOpacity = 0.7f;
constexpr float kTitleMargin = 3; // Pixels.
constexpr size_t kNeverShortened = 8;

/// A copy is this musician's, but goes on crediting whoever played the take.
void ClaimCopy(DMessage& values, DRiffLayerBay& layer)
{
    const std::string originalCreatorKey = layer.Path() + ".originalcreator";
    const std::string iconKey = layer.Path() + ".icon";
    // When B first copies A's take, A becomes the original creator and B the creator. When C
    // copies that, A is already recorded and stays, and C replaces B.
    if (!values.Has(originalCreatorKey)) {
        values.SetString(originalCreatorKey, layer.GetCreator());
        values.SetString(iconKey, kUserIconPrefix + layer.GetCreator());
    } else if (const auto pictured = UserIconOwner(values.StringOr(iconKey))) {
        // The user whose icon the layer shows takes precedence over the recorded name.
        values.SetString(originalCreatorKey, *pictured);
    }
    // This goes into the payload; the dragged layer keeps its creator.
    values.SetString(layer.Path() + ".creator", DCollaboration::Current()->SignedInUserName());
}

DMessagePtr MakePayload(DRiffLayerBay& layer)
{
    const std::string file = layer.GetFilePath();
    const auto* riff = layer.FindAncestor<DRiffBay>();
    DMessagePtr payload =
        MakeMessage(kMsgLayerDrag, {{kKeyFullPath, file},
                                    {kKeyLayerFileName, FileNameOf(file)},
                                    {kKeyStartOffset, layer.GetStartOffset()},
                                    {kKeyPath, layer.Path()},
                                    {kKeyRiffLengthInSamples, riff ? riff->GetTransport()->LengthInSamples() : 0}});
    // Must precede ClaimCopy, which looks for and overwrites entries written here.
    layer.WriteMeta(payload);
    if (DCollaboration::Current()->IsConnected())
        ClaimCopy(*payload, layer);
    return payload;
}

std::string Shortened(std::string title, float width, const DGraphicsContext& context, const DFont& font)
{
    // Counted in bytes; a title this short is drawn whole even if it is wider than the box.
    if (title.size() <= kNeverShortened)
        return title;
    return CutToWidth(std::move(title), width,
                      [&](const std::string& text) { return context.StringWidth(text, font); });
}

} // namespace

void DRiffLayerPanelView::MouseDown(DPoint point, int buttons)
{
    if (!(buttons & kPrimaryButton))
        return;
    mPressPoint = point;
    SetMouseListener(true);
}

void DRiffLayerPanelView::MouseUp(DPoint, int)
{
    StopTracking();
    SetCursor(CursorType::Arrow);
}

void DRiffLayerPanelView::MouseMoved(DPoint point, int)
{
    // Empty before a press, once a drag has begun and after a change of target.
    if (!mPressPoint)
        return;
    const DPoint moved = point - *mPressPoint;
    if (std::abs(moved.x) < kDragThreshold && std::abs(moved.y) < kDragThreshold)
        return;
    // Ends the press first, so that one press starts at most one drag.
    StopTracking();
    if (DRiffLayerBay* layer = Layer(); layer && Window())
        StartDrag(*layer, point);
}

void DRiffLayerPanelView::StopTracking()
{
    mPressPoint.reset();
    SetMouseListener(false);
}

void DRiffLayerPanelView::StartDrag(DRiffLayerBay& layer, DPoint point)
{
    const std::shared_ptr<DBitmap> image = BuildDragImage(layer.GetTitle());
    // The bitmap is measured in pixels and has to be converted to view units; halving drops an odd
    // pixel, so 61 gives 30.
    const DPoint centre = GraphicsContext()->FromDevicePoint(
        {static_cast<float>(image->Width() / 2), static_cast<float>(image->Height() / 2)});
    // The panel's origin is added to turn the point into window coordinates.
    Window()->BeginDrag(point + AbsoluteOrigin(), image, kDragOpacity, centre, MakePayload(layer));
    if (auto* stack = dynamic_cast<DRiffView*>(ParentView()))
        stack->SetDragging(true, this);
}

std::shared_ptr<DBitmap> DRiffLayerPanelView::BuildDragImage(const std::string& title)
{
    const std::string handlePath = GetResourcesFolder() + "draglayer.png";
    // Without the handle picture the result is an empty bitmap rather than null, as StartDrag asks
    // for its size.
    if (!DPath::Exists(handlePath))
        return std::make_shared<DBitmap>();
    const DBitmap handle(handlePath);
    const DRect whole{0, 0, static_cast<float>(handle.Width()), static_cast<float>(handle.Height())};
    const auto image = std::make_shared<DBitmapContext>(handle.Width(), handle.Height(), GraphicsContext());

    // The panel's own colour is painted first, so that it shows wherever the handle is
    // transparent.
    const DScopedState forHandle(*image, {.fillColor = Background().color});
    image->FillRect(whole);
    image->DrawBitmapAt(handle, 0, 0);

    // The title gets the middle half of the width: a handle of 200 by 30 pixels leaves a box of
    // 100 by 24, and the font size is then 24 as well.
    const DRect titleBox = whole.Inset(whole.width / 4, kTitleMargin);
    DFont font = Font();
    font.SetSize(titleBox.height);
    const DScopedState forTitle(*image, {.fillColor = {0, 0, 0, 255}});
    image->DrawStringCentered(Shortened(title, titleBox.width, *image, font), titleBox, font, true);
    return image;
}

} // namespace marrowfen
