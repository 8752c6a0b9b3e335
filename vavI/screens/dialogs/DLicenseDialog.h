#pragma once

#include "windowing/dialogs/DGenericDialog.h"

namespace marrowfen {

/// Shows terms that the user must accept: the program's own, or a drum session's.
class DLicenseDialog : public DGenericDialog {
public:
    static constexpr int kTerms = 1;

    explicit DLicenseDialog(std::string text);

    /// Only the button agrees. Return does not, and every other way out declines.
    bool Agreed() const { return mAgreed; }

    void Show() override;
    void HandleCommand(DCommandId command) override;

private:
    std::string mText;
    bool mAgreed = false;
};

} // namespace marrowfen
