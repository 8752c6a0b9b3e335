/*
 * Lets the user pick a song from a numbered list and keeps its position, not its name. Show fills
 * the menu, HandleCommand notes which button was pressed, and Close reads the menu after Import.
 */
#include "screens/dialogs/DiOSDeviceImportDialog.h"

namespace marrowfen {

namespace {

DDialogLayout ImportLayout()
{
    using enum DControlKind;
    return {.title = "Import from Mobile Recorder",
            .controls = {
                {.kind = Text, .number = DiOSDeviceImportDialog::kDeviceTitle},
                {.kind = PopUp, .number = DiOSDeviceImportDialog::kSongChoice, .caption = "Song:"},
                {.kind = Button, .text = "Cancel", .command = kButtonNot},
                {.kind = DefaultButton, .text = "Import", .command = kButtonOK},
            }};
}

std::vector<std::string> SongNames(const DMessage& songList)
{
    std::vector<std::string> names;
    // The count of names is the next number to try, so a name's place in the vector equals the
    // number in its key.
    while (const auto name = songList.FindString("song_name_" + std::to_string(names.size())))
        names.push_back(*name);
    return names;
}

} // namespace

DiOSDeviceImportDialog::DiOSDeviceImportDialog(DMessagePtr songList)
    : DGenericDialog(ImportLayout()), mSongList(std::move(songList))
{
}

void DiOSDeviceImportDialog::Show()
{
    const std::string title = mSongList->StringOr(kKeyTitle);
    SetText(kDeviceTitle, title.empty() ? "Untitled" : title);
    SetItems(kSongChoice, SongNames(*mSongList));
    DGenericDialog::Show();
}

void DiOSDeviceImportDialog::HandleCommand(DCommandId command)
{
    // Other commands leave the answer as it was.
    if (command == kButtonOK || command == kButtonNot)
        mCancelled = command == kButtonNot;
}

void DiOSDeviceImportDialog::Close()
{
    // The menu is read before the base class closes the dialog.
    if (IsOpen() && !mCancelled)
        mSongIndex = GetValue(kSongChoice);
    DGenericDialog::Close();
}

} // namespace marrowfen
