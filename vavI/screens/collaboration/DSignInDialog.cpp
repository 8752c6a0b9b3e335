/*
 * Builds the dialog for a name and a masked password, with the name filled in beforehand, and
 * keeps the entries as an account when the user confirms.
 */
#include "screens/collaboration/DSignInDialog.h"

namespace marrowfen {

namespace {

enum Field { kUserName = 1, kPassword };

DDialogLayout Layout(const std::string& userName)
{
    return {.title = "Sign in to Jamlace",
            .controls = {
                {.kind = DControlKind::EditField, .number = kUserName, .caption = "Name", .text = userName},
                {.kind = DControlKind::MaskedField, .number = kPassword, .caption = "Password"},
                {.kind = DControlKind::Button, .text = "Cancel", .command = kButtonCancel},
                {.kind = DControlKind::DefaultButton, .text = "Sign in", .command = kButtonOK},
            }};
}

} // namespace

DSignInDialog::DSignInDialog(const std::string& userName) : DGenericDialog(Layout(userName)) {}

void DSignInDialog::HandleCommand(DCommandId command)
{
    // Cancel leaves mAccount empty, which is how the caller tells a refusal from an account with
    // blank fields.
    if (command == kButtonOK)
        mAccount = Credentials{GetText(kUserName), GetText(kPassword)};
}

} // namespace marrowfen
