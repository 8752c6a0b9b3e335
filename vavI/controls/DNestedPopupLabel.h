#pragma once

#include "controls/DPopupLabel.h"
#include "windowing/DPopupMenu.h"

namespace marrowfen {

/// A pop-up label whose menu nests wherever a choice holds the separator. It shows the last piece of the value.
class DNestedPopupLabel : public DPopupLabel {
public:
    using DPopupLabel::DPopupLabel;

    /// A dot at first. A line feed keeps every choice whole.
    void SetMenuSeparator(char separator) { mMenu.SetSeparator(separator); }

    /// Otherwise the label keeps the text that it got when it was bound.
    void SetTracksValue(bool tracks) { mTracksValue = tracks; }

    /// For channels named in pairs: the label names what the two share once, and the menu names them whole.
    void SetShortensPairs(bool shortens) { mShortensPairs = shortens; }

    /// Returns when the menu has closed. The label may be gone by then.
    void BeginEditing() override;
    void EndEditing() override;

    void TargetValueChanged(const DMessagePtr& notice) override;

private:
    static bool IsAction(const std::string& entry);
    void EndEditOfDrumPart();

    bool mTracksValue = true;
    bool mShortensPairs = false;
    bool mChoseValue = false;
    DPopupMenu mMenu;
};

} // namespace marrowfen
