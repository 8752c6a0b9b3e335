/*
 * Lets the user pick what to mix down to: `HandleCommand` keeps the button's answer, and `Close`
 * then reads the chosen format.
 */
#include "windowing/dialogs/DMixDialog.h"

namespace marrowfen {

namespace {

// The items must stand in the order of `DMixFormat`, as radio buttons count from 1 like the enum:
// the third item gives 3, `OggHighQuality`.
DDialogLayout MixLayout()
{
    using enum DControlKind;
    return {.title = "Mix Song",
            .controls = {
                {.kind = Text, .text = "Mix the song down to:"},
                {.kind = RadioGroup,
                 .number = DMixDialog::kFormatChoice,
                 .items = {"WAV file, 16-bit (CD quality)", "WAV file, 32-bit float (for further editing)",
                           "Ogg Vorbis file, high quality", "Ogg Vorbis file, low quality (smallest)",
                           "A new riff in this song"}},
                {.kind = SideButton, .text = "Help", .command = kButtonHelp},
                {.kind = Button, .text = "Cancel", .command = kButtonCancel},
                {.kind = DefaultButton, .text = "OK", .command = kButtonOK},
            }};
}

} // namespace

DMixDialog::DMixDialog() : DGenericDialog(MixLayout()) {}

void DMixDialog::HandleCommand(DCommandId command)
{
    if (command == kButtonOK || command == kButtonHelp)
        mResult = ResultOfButton(command);
}

void DMixDialog::Close()
{
    // Once the window is gone `GetValue` gives -1, which is no format, so a second `Close` keeps
    // the one already read.
    if (IsOpen())
        mFormat = static_cast<DMixFormat>(GetValue(kFormatChoice));
    DGenericDialog::Close();
}

} // namespace marrowfen
