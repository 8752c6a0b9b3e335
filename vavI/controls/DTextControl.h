#pragma once

#include "controls/DPanelControl.h"
#include "windowing/graphics/DBitmap.h"

namespace marrowfen {

class DTextView;

/// A panel's box of free text, six lines at the most, bound to a string node of either kind. The node gets the text
/// when the editing ends.
class DTextControl : public DPanelControl {
public:
    using DPanelControl::DPanelControl;

    void SetEditable(bool editable);

    /// Null until the control has been attached.
    DTextView* TextView() const { return mTextView; }

    void Handle(const DMessagePtr& message) override;
    void HandleCommand(const std::string&, const DMessagePtr&) override {}
    void TargetValueChanged(const DMessagePtr& notice) override;
    void AttachedToWindow() override;
    void TargetChanged() override;

private:
    void WriteText(DNode* node, const std::string& text);

    DTextView* mTextView = nullptr;
    DBitmap mBackgroundImage;
    bool mEditable = true;
    DNodeRef mShownNode;
};

} // namespace marrowfen
