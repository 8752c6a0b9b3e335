#include "controls/DNestedPopupLabel.h"

#include "controls/FitText.h"
#include "foundation/StringUtilities.h"
#include "foundation/parameters/ActiveRiffBridge.h"
#include "foundation/parameters/DControlStringNode.h"
#include "windowing/DWindow.h"
#include "windowing/graphics/DGraphicsContext.h"

#include <utility>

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
    const DNodeRef self(this);
    const std::optional<std::string> chosen =
        mMenu.Popup(Window()->GetScreenPosition() + GraphicsContext()->ToDevicePoint(belowText));
    if (self)
        mChoseValue = chosen && !IsAction(*chosen);
}

// An entry between asterisks, as "*Get More Drums*", does something and leaves the value as it was.
bool DNestedPopupLabel::IsAction(const std::string& entry)
{
    return entry.size() > 1 && entry.front() == '*' && entry.back() == '*';
}

void DNestedPopupLabel::EndEditing()
{
    // A menu that was closed, or an action, changes nothing in the song.
    if (!std::exchange(mChoseValue, false))
        return;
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
    if (pieces.empty())
        ShowText(Text());
    else
        ShowText(mShortensPairs ? WithoutSharedWords(pieces.back()) : pieces.back());
}

} // namespace marrowfen
