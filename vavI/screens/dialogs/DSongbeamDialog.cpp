/*
 * Asks for a song's details, licence, destination and password before it is published. The
 * constructor takes its proposals from the song information, Show copies them into the controls,
 * and Close copies the controls back only if the last command was Publish. What was typed
 * therefore lives in the members between two showings, and a cancelled one changes none of it. The
 * Publish button follows the rights box.
 */
#include "screens/dialogs/DSongbeamDialog.h"

#include <algorithm>

namespace marrowfen {

namespace {

using enum DSongbeamDialog::Control;

constexpr char kUntitledSong[] = "Untitled Song";
constexpr DCommandId kRightsToggled = CommandId("rght");

// Show and Close both walk this table, so a field added here is filled and read back alike. The
// account is left out because it is shown but never read back, and the password because it is not
// part of the details.
constexpr std::pair<int, std::string DSongDetails::*> kTextFields[] = {
    {kTitle, &DSongDetails::title},
    {kArtist, &DSongDetails::artist},
    {kCredits, &DSongDetails::credits},
    {kGenre, &DSongDetails::genre},
    {kDescription, &DSongDetails::description},
    {kOrganization, &DSongDetails::organization},
    {kCopyright, &DSongDetails::copyright},
};

DDialogLayout SongbeamLayout()
{
    using enum DControlKind;
    return {.title = "Publish with Songbeam",
            .width = 500,
            .controls = {
                {.kind = EditField, .number = kTitle, .caption = "Title"},
                {.kind = EditField, .number = kArtist, .caption = "Artist"},
                {.kind = EditField, .number = kCredits, .caption = "Credits"},
                {.kind = EditField, .number = kGenre, .caption = "Genre"},
                {.kind = EditField, .number = kDescription, .caption = "Description"},
                {.kind = EditField, .number = kOrganization, .caption = "Organization"},
                {.kind = EditField, .number = kCopyright, .caption = "Copyright"},
                {.kind = PopUp, .number = kLicence, .caption = "License"},
                {.kind = PopUp, .number = kDestination, .caption = "Publish to"},
                {.kind = EditField, .number = kUserName, .caption = "Account"},
                {.kind = MaskedField, .number = kPassword, .caption = "Password"},
                {.kind = CheckBox,
                 .number = kRightsBox,
                 .text = "I have the right to publish this song",
                 .command = kRightsToggled},
                {.kind = Button, .text = "Cancel", .command = kButtonCancel},
                {.kind = DefaultButton, .number = kPublishButton, .text = "Publish", .command = kButtonOK},
            }};
}

} // namespace

DSongbeamDialog::DSongbeamDialog(DMessagePtr songInfo)
    : DGenericDialog(SongbeamLayout()), mSongInfo(std::move(songInfo))
{
    ReadSongInfo();
}

void DSongbeamDialog::ReadSongInfo()
{
    const std::string title = mSongInfo->StringOr("title");
    mDetails.title = title.size() > 1 ? title : kUntitledSong;
    // One value proposes three fields. The artist and credits can then be edited apart from the
    // account.
    mDetails.artist = mDetails.credits = mUserName = mSongInfo->StringOr("User");
    mDetails.genre = mSongInfo->StringOr("Genre", "Rock");
    mDetails.description = mSongInfo->StringOr("Description");
    mDetails.organization = mSongInfo->StringOr("Organization");
    mDetails.copyright = mSongInfo->StringOr("Copyright");
}

void DSongbeamDialog::Show()
{
    // Every showing starts as cancelled, so one that is closed without a command keeps the earlier
    // details.
    mCancelled = true;
    for (const auto& [control, field] : kTextFields)
        SetText(control, mDetails.*field);
    SetText(kUserName, mUserName);
    DisableControl(kUserName);
    SetText(kPassword, mPassword);
    FillMenu(kLicence, kKeyLicenceName, mDetails.licence);
    FillMenu(kDestination, kKeyDestination, mDetails.destination);
    UpdatePublishButton();
    DGenericDialog::Show();
}

void DSongbeamDialog::FillMenu(int control, const std::string& keyPrefix, int chosen)
{
    std::vector<std::string> items;
    // The number of items found so far is also the next position to look for. With "destination_0"
    // and "destination_1" but no "destination_2", the menu gets two items, and any key after the
    // gap is ignored.
    while (const auto item = mSongInfo->FindString(keyPrefix + std::to_string(items.size())))
        items.push_back(*item);
    SetItems(control, items);
    SetValue(control, chosen);
}

void DSongbeamDialog::HandleCommand(DCommandId command)
{
    // The last command decides. Ticking the rights box comes through here too and sets this to
    // true, which the Publish button then turns to false.
    mCancelled = command != kButtonOK;
    UpdatePublishButton();
}

void DSongbeamDialog::UpdatePublishButton()
{
    if (GetBoolValue(kRightsBox))
        EnableControl(kPublishButton);
    else
        DisableControl(kPublishButton);
}

void DSongbeamDialog::Close()
{
    // The controls must be read before the base class closes the dialog. A call when it is not
    // open leaves the details alone.
    if (IsOpen() && !mCancelled) {
        for (const auto& [control, field] : kTextFields)
            mDetails.*field = GetText(control);
        if (mDetails.title.empty())
            mDetails.title = kUntitledSong;
        // A menu without a choice can give -1, which becomes position 0 so that the stored value
        // is never negative.
        mDetails.licence = std::max(GetValue(kLicence), 0);
        mDetails.destination = std::max(GetValue(kDestination), 0);
        mPassword = GetText(kPassword);
    }
    DGenericDialog::Close();
}

} // namespace marrowfen
