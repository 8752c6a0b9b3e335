#include "controls/DNestedPopupLabel.h"

#include "foundation/StringUtilities.h"
#include "foundation/parameters/ActiveRiffBridge.h"
#include "foundation/parameters/DControlStringNode.h"
#include "windowing/DWindow.h"
#include "windowing/graphics/DGraphicsContext.h"

namespace marrowfen {

namespace {

constexpr char kDrummerPathEnd[] = ".drumbay.Drummer";
constexpr char kDrumPartFromDrummer[] = "~drumbay.Part";

} // namespace

void DNestedPopupLabel::BeginEditing()
{
    if (!Target<DControlStringNode>() || !Window())
        return;
    mMenu.SetTarget(Target());
    const DPoint belowText = AbsoluteOrigin() + DPoint{0, TextRect().Bottom()};
    mMenu.Popup(Window()->GetScreenPosition() + GraphicsContext()->ToDevicePoint(belowText));
}

void DNestedPopupLabel::EndEditing()
{
    SendEndEdit();
    if (!Target())
        return;
    if (BoundPath().ends_with(kDrummerPathEnd))
        EndEditOfDrumPart();
    else if (IsRiffPath(BoundPath()))
        MarkModified(BoundPath());
}

// Another session brings other parts, so the part has changed too.
void DNestedPopupLabel::EndEditOfDrumPart()
{
    if (DNode* part = Target()->FindNode(kDrumPartFromDrummer))
        SendToNode(part, MakeEditMessage(kMsgUserChangeEnded, part->Path()));
}

void DNestedPopupLabel::TargetValueChanged(const DMessagePtr& notice)
{
    const auto value = notice->FindString(BoundPath());
    if (!value || !mTracksValue)
        return;
    const DStringList pieces = Tokenize(*value, mMenu.GetSeparator());
    ShowText(pieces.empty() ? Text() : pieces.back());
}

} // namespace marrowfen
