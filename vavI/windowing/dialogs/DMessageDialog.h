#pragma once

#include "windowing/dialogs/DGenericDialog.h"

namespace marrowfen {

enum class DMessageType {
    Information = 0,
    Error = 1,
    YesNo = 2,
    YesNoCancel = 3,
    /// With a check box that makes a yes stand for good.
    Suppressible = 4
};

/// The message box. Its title is not shown: it names the preference that suppresses the box.
class DMessageDialog : public DGenericDialog {
public:
    static constexpr int kContents = 1;
    static constexpr int kDontShowBox = 4;

    DMessageDialog(DMessageType type, std::string title, std::string contents);

    /// "OK" counts as yes.
    DDialogResult Result() const { return mResult; }

    void Show() override;
    void Close() override;
    void HandleCommand(DCommandId command) override;

private:
    std::string SuppressionKey() const { return "DontShow" + mTitle; }

    DMessageType mType;
    std::string mTitle;
    std::string mContents;
    DDialogResult mResult = DDialogResult::Cancel;
};

} // namespace marrowfen
