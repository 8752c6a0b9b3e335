#pragma once

#include "foundation/DMessage.h"
#include "windowing/dialogs/DGenericDialog.h"

namespace marrowfen {

// The lists in the publishing server's options. Each key is followed by a position, from 0.
inline constexpr char kKeyLicenceName[] = "license_name_";
inline constexpr char kKeyDestination[] = "destination_";

/// What the musician says about a song that is to be published.
struct DSongDetails {
    std::string title = {};
    std::string artist = {};
    std::string credits = {};
    std::string genre = {};
    std::string description = {};
    std::string organization = {};
    std::string copyright = {};
    /// Positions in the server's lists.
    int licence = 0;
    int destination = 0;
};

/// Asks for a song's details and the account's password. Shown again after a refused login, it has kept what was typed.
class DSongbeamDialog : public DGenericDialog {
public:
    enum Control {
        kTitle = 1,
        kArtist,
        kGenre,
        kCopyright,
        kDescription,
        kCredits,
        kOrganization,
        kRightsBox,
        kLicence,
        kDestination,
        kUserName = 12,
        kPassword,
        kPublishButton = 15,
    };

    /// The song information has the two lists, and may propose "User", "title", "Genre", "Description",
    /// "Organization" and "Copyright".
    explicit DSongbeamDialog(DMessagePtr songInfo);

    bool IsCancelled() const { return mCancelled; }
    const DSongDetails& Details() const { return mDetails; }
    const std::string& Password() const { return mPassword; }

    void Show() override;
    void Close() override;
    void HandleCommand(DCommandId command) override;

private:
    void ReadSongInfo();
    void FillMenu(int control, const std::string& keyPrefix, int chosen);
    void UpdatePublishButton();

    const DMessagePtr mSongInfo;
    DSongDetails mDetails;
    std::string mUserName;
    std::string mPassword;
    bool mCancelled = true;
};

} // namespace marrowfen
