/*
 * Collects what is said about a song and words it twice, for the server and for the Ogg file.
 * AddSongDetails puts the musician's answers under lower-case keys, which MakeSongMetadata and
 * MakeVorbisComments both read. Licence and destination travel as numbers and are looked up in the
 * server's choices only when the texts are made.
 */
#include "app/publish/SongMetadata.h"

#include "foundation/StringUtilities.h"
#include "network/NetworkMessages.h"
#include "screens/dialogs/DSongbeamDialog.h"

#include <ctime>

namespace marrowfen {

namespace {

constexpr char kKeyLicenceAddress[] = "license_url_";
constexpr char kKeyLicenceVerifyAddress[] = "license_verify_";

// The year in the local time zone. The C library counts tm_year from 1900.
int CurrentYear()
{
    const std::time_t now = std::time(nullptr);
    std::tm date{};
    localtime_r(&now, &date);
    return 1900 + date.tm_year;
}

// The chosen number completes the key: licence 2 with the prefix "license_url_" reads
// "license_url_2". The prefix decides which fact about the licence comes back.
std::string OfChosenLicence(const char* keyPrefix, const DMessage& request, const DMessage& choices)
{
    return choices.StringOr(keyPrefix + request.StringOr("license"));
}

} // namespace

// These capitalised keys hold proposals only; the functions that describe the song read the
// lower-case keys of AddSongDetails.
void ProposeAccount(DMessage& options, const std::string& account)
{
    options.SetString("User", account);
    options.SetString("Artist", account);
    options.SetString("Copyright", Format("%s %04d", account, CurrentYear()));
}

void AddSongDetails(DMessage& options, const std::string& account, const DSongDetails& details)
{
    options.SetString("username", account);
    options.SetString("title", details.title);
    options.SetString("artist", details.artist);
    options.SetString("credits", details.credits);
    options.SetString("genre", details.genre);
    options.SetString("description", details.description);
    options.SetString("organization", details.organization);
    options.SetString("copyright", details.copyright);
    // Stored as text because the number is later appended to a key prefix.
    options.SetString("license", std::to_string(details.licence));
    options.SetString("station", std::to_string(details.destination));
}

// Flags are sent as the strings "1" and "0". The station number is replaced by the server's entry
// for it, as the licence is.
DMessagePtr MakeSongMetadata(const DMessage& request, const DMessage& choices, const DSongOrigin& origin)
{
    const DMessagePtr metadata =
        MakeMessage(kMsgRemoteCall, {{"Title", request.StringOr("title")},
                                     {"Artist", request.StringOr("artist")},
                                     {"Credits", request.StringOr("credits")},
                                     {"iOS", origin.isFromMobileDevice ? "1" : "0"},
                                     {"Description", request.StringOr("description")},
                                     {"Organization", request.StringOr("organization")},
                                     {"Copyright", request.StringOr("copyright")},
                                     {"Collaboration", origin.sessionSong ? "1" : "0"},
                                     {"Creator", request.StringOr("username")},
                                     {"Station", choices.StringOr(kKeyDestination + request.StringOr("station"))},
                                     {"License", OfChosenLicence(kKeyLicenceName, request, choices)},
                                     {"LicenseURL", OfChosenLicence(kKeyLicenceAddress, request, choices)}});
    // A song from a mobile device is sent without a genre. Otherwise it goes in lower case, while
    // the Ogg tag keeps the musician's spelling.
    if (!origin.isFromMobileDevice)
        metadata->SetString("Genre", ToLower(request.StringOr("genre")));
    if (origin.sessionSong)
        metadata->SetString("Jamlace", *origin.sessionSong);
    return metadata;
}

// The licence tag joins two lookups into one sentence: the address of the licence, and the address
// where the claim can be verified.
std::vector<std::pair<std::string, std::string>> MakeVorbisComments(const DMessage& request, const DMessage& choices)
{
    return {{"TITLE", request.StringOr("title")},
            {"ARTIST", request.StringOr("artist")},
            {"GENRE", request.StringOr("genre")},
            {"DESCRIPTION", request.StringOr("description")},
            {"COPYRIGHT", request.StringOr("copyright")},
            {"LICENSE", "Licensed to the public under " + OfChosenLicence(kKeyLicenceAddress, request, choices) +
                            " verify at " + OfChosenLicence(kKeyLicenceVerifyAddress, request, choices)}};
}

} // namespace marrowfen
