/*
 * Asks which of three exports is wanted and keeps the answer for the caller. The button pressed
 * sets the result, and closing the dialog sets the option.
 */
#include "screens/dialogs/DExportDialog.h"

namespace marrowfen {

namespace {

DDialogLayout ExportLayout()
{
    using enum DControlKind;
    return {.title = "Export Riffs",
            .controls = {
                {.kind = Text, .text = "What would you like to export?"},
                {.kind = RadioGroup,
                 .number = DExportDialog::kOptionChoice,
                 .items = {"This riff, as a riff file for another song", "This riff, as a WAV file for each layer",
                           "All riffs, as a WAV file for each layer"}},
                {.kind = SideButton, .text = "Help", .command = kButtonHelp},
                {.kind = Button, .text = "Cancel", .command = kButtonCancel},
                {.kind = DefaultButton, .text = "Export", .command = kButtonOK},
            }};
}

} // namespace

DExportDialog::DExportDialog() : DGenericDialog(ExportLayout()) {}

void DExportDialog::HandleCommand(DCommandId command)
{
    // Other commands leave the result as it was, which is Cancel from the start.
    if (command == kButtonOK || command == kButtonHelp)
        mResult = ResultOfButton(command);
}

void DExportDialog::Close()
{
    // Read before the base class closes the dialog. The cast needs the radio items in the enum's
    // order, counted from 1: the third gives AllRiffsToWav.
    if (IsOpen())
        mOption = static_cast<DExportOption>(GetValue(kOptionChoice));
    DGenericDialog::Close();
}

} // namespace marrowfen
