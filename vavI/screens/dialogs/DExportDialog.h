#pragma once

#include "windowing/dialogs/DGenericDialog.h"

namespace marrowfen {

enum class DExportOption { RiffFile = 1, CurrentRiffToWav, AllRiffsToWav };

/// Asks what is to be exported, and as what.
class DExportDialog : public DGenericDialog {
public:
    static constexpr int kOptionChoice = 4;

    DExportDialog();

    /// Yes, Help or Cancel.
    DDialogResult Result() const { return mResult; }
    DExportOption Option() const { return mOption; }

    void Close() override;
    void HandleCommand(DCommandId command) override;

private:
    DDialogResult mResult = DDialogResult::Cancel;
    DExportOption mOption = DExportOption::RiffFile;
};

} // namespace marrowfen
