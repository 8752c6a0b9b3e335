/*
 * Shows the licence text in a scrolling box and records whether the user agreed. The text is kept
 * from construction and put into its control when the dialog is shown.
 */
#include "screens/dialogs/DLicenseDialog.h"

namespace marrowfen {

namespace {

DDialogLayout LicenseLayout()
{
    using enum DControlKind;
    return {.title = "License Agreement",
            .width = 620,
            .controls = {
                {.kind = ScrollingText, .number = DLicenseDialog::kTerms, .lines = 20},
                {.kind = Button, .text = "Decline", .command = kButtonNot},
                {.kind = Button, .text = "Agree", .command = kButtonOK},
            }};
}

} // namespace

DLicenseDialog::DLicenseDialog(std::string text) : DGenericDialog(LicenseLayout()), mText(std::move(text)) {}

void DLicenseDialog::Show()
{
    SetText(kTerms, mText);
    DGenericDialog::Show();
}

void DLicenseDialog::HandleCommand(DCommandId command)
{
    // Only the two buttons settle the answer; another command leaves mAgreed as it was.
    if (command == kButtonOK || command == kButtonNot)
        mAgreed = command == kButtonOK;
}

} // namespace marrowfen
