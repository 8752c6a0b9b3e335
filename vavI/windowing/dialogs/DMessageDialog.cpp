/*
 * Shows a message box whose single layout holds the controls of all types; `Show` hides those that
 * the type at hand doesn't use. A stored preference can answer yes before anything appears.
 * Otherwise `HandleCommand` notes the answer, and `Close`, which runs after it, stores the check
 * box.
 */
#include "windowing/dialogs/DMessageDialog.h"

#include "foundation/DMessage.h"
#include "foundation/files/DPreferences.h"

namespace marrowfen {

namespace {

constexpr int kYesButton = 2;
constexpr int kNoButton = 3;
constexpr int kCancelButton = 5;

DDialogLayout MessageLayout()
{
    using enum DControlKind;
    return {.title = "Fretgrove",
            .controls = {
                {.kind = Text, .number = DMessageDialog::kContents, .lines = 2},
                {.kind = CheckBox, .number = DMessageDialog::kDontShowBox, .text = "Don't ask me again"},
                {.kind = Button, .number = kCancelButton, .text = "Cancel", .command = kButtonCancel},
                {.kind = Button, .number = kNoButton, .text = "No", .command = kButtonNo},
                {.kind = DefaultButton, .number = kYesButton, .text = "Yes", .command = kButtonYes},
            }};
}

} // namespace

DMessageDialog::DMessageDialog(DMessageType type, std::string title, std::string contents)
    : DGenericDialog(MessageLayout()), mType(type), mTitle(std::move(title)), mContents(std::move(contents))
{
}

void DMessageDialog::Show()
{
    DPreferences* preferences = DPreferences::Instance();
    if (preferences && preferences->GetUserSettings()->Int64Or(SuppressionKey(), 0) != 0) {
        mResult = DDialogResult::Yes;
        // The base's `Close` is called directly, because this class's own would find a yes in a
        // still open window and store the untouched check box over the preference.
        DGenericDialog::Close();
        return;
    }

    SetText(kContents, mContents);
    if (mType == DMessageType::Information || mType == DMessageType::Error) {
        SetText(kYesButton, "OK");
        HideControl(kNoButton);
    }
    if (mType != DMessageType::YesNoCancel)
        HideControl(kCancelButton);
    if (mType != DMessageType::Suppressible)
        HideControl(kDontShowBox);
    DGenericDialog::Show();
}

void DMessageDialog::HandleCommand(DCommandId command)
{
    // Other commands are left out because `ResultOfButton` would turn an unknown one into a
    // cancel.
    if (command == kButtonYes || command == kButtonNo || command == kButtonCancel)
        mResult = ResultOfButton(command);
}

void DMessageDialog::Close()
{
    DPreferences* preferences = DPreferences::Instance();
    // The box has to be read before the window goes: afterwards `GetValue` answers -1, which
    // `Show` would take for suppressed as it is not 0. A no is not stored, even with the box
    // ticked.
    if (preferences && mType == DMessageType::Suppressible && mResult == DDialogResult::Yes && IsOpen())
        preferences->SetUserSettings(MakeMessage(kMsgData, {{SuppressionKey(), GetValue(kDontShowBox)}}));
    DGenericDialog::Close();
}

} // namespace marrowfen
