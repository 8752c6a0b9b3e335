#pragma once

#include "windowing/dialogs/DGenericDialog.h"

namespace marrowfen {

/// A dialog that needs no class of its own: it keeps which button was pressed, and the text of one control.
class DQuestionDialog : public DGenericDialog {
public:
    /// The number of the control whose text is kept.
    static constexpr int kAnswer = 1;

    using DGenericDialog::DGenericDialog;

    DDialogResult Result() const { return mResult; }
    const std::string& Answer() const { return mAnswer; }

    void HandleCommand(DCommandId command) override
    {
        mResult = ResultOfButton(command);
        mAnswer = GetText(kAnswer);
    }

private:
    DDialogResult mResult = DDialogResult::Cancel;
    std::string mAnswer;
};

} // namespace marrowfen
