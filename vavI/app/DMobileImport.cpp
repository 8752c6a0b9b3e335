/*
 * Brings a song from a mobile recorder into a staging folder over HTTP and then has that folder
 * take the place of the song layers. Import drives the run: the user agrees and picks a song, its
 * description is fetched, then its tracks, and the replacement comes last, so a failed download
 * leaves the layers alone. The steps report failure by throwing an ImportFailure, which Import
 * turns into a notice; a user who backs out gives an empty optional and no notice.
 */
#include "app/DMobileImport.h"

#include "app/AppMessages.h"
#include "app/DAppSteps.h"
#include "app/DSongSession.h"
#include "app/DWorkFolder.h"
#include "app/Settings.h"
#include "app/mobile/DeviceSongs.h"
#include "app/mobile/DeviceTracks.h"
#include "collaboration/DRiffBridge.h"
#include "foundation/Format.h"
#include "foundation/ScopeGuard.h"
#include "foundation/files/DFileStream.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"
#include "network/http/DHTTPStream.h"
#include "riffs/DRiffBay.h"
#include "screens/dialogs/DiOSDeviceImportDialog.h"
#include "windowing/DApplication.h"

namespace marrowfen {

namespace {

constexpr char kImportsFolder[] = "Imports/";
// Progress is an estimate that can reach or pass 100 before the last track is in, so higher
// figures are held back.
constexpr int64_t kLastPercentShown = 99;

constexpr char kCannotImport[] = "Cannot import song";
constexpr char kCannotFetch[] = "Cannot import song from your iOS Device";
constexpr char kCheckConnection[] =
    "There was a problem importing files. Please check your WiFi connection and try again.";

/// Ends an import, with what the user is to be told.
struct ImportFailure {
    const char* title;
    const char* text;
};

constexpr ImportFailure kNoSongList = {
    kCannotImport,
    "There was a problem importing files. Please check your WiFi connection or allow the incoming connection."};
constexpr ImportFailure kNothingRecorded = {
    kCannotImport, "This Song has nothing recorded. Please try import again using a different song."};
constexpr ImportFailure kNotFetched = {kCannotFetch, kCheckConnection};
constexpr ImportFailure kIncomplete = {"Cannot import song from iOS Device", kCheckConnection};
constexpr ImportFailure kNotStored = {
    kCannotImport, "The imported audio could not be stored. Your Song Layers have not been changed."};

std::string RiffFileIn(const std::string& folder)
{
    return folder + kSongLayersRiffName + kRiffMessageExtension;
}

/// Writes the song's riff file into the folder.
std::optional<DDeviceSong> ImportSongDescription(const std::string& songAddress, const std::string& folder)
{
    const auto text = FetchDeviceText(songAddress + "song.plist");
    // A description that cannot be fetched throws here, whereas one that arrives but does not
    // parse is returned as an empty optional, which ImportDeviceSong reports as kIncomplete.
    if (!text)
        throw kNotFetched;
    auto song = DDeviceSong::Parse(*text);
    if (song)
        WriteMessageFile(RiffFileIn(folder), song->RiffValues(RiffFileIn(folder)));
    return song;
}

} // namespace

DMobileImport::DMobileImport(DApplication& app, DAppSteps& steps, const DSongSession& session,
                             ReplaceSongLayers replace)
    : mApp(app), mSteps(steps), mSession(session), mReplaceSongLayers(std::move(replace))
{
}

void DMobileImport::Import(const std::string& deviceAddress)
{
    // Held back until the status line is clear and the window released, so that the notice does
    // not come up over a busy window.
    std::optional<ImportFailure> failure;
    mApp.PushStatus("IMPORTING FROM IOS DEVICE...");
    try {
        if (const auto song = ChooseDeviceSong(deviceAddress))
            ImportDeviceSong(deviceAddress + *song + "/");
    } catch (const ImportFailure& reason) {
        failure = reason;
    } catch (const DException& error) {
        // The user gets only the general text of kNotStored, so the log is where the actual cause
        // can be found.
        DException::Log(error);
        failure = kNotStored;
    }

    mApp.ClearStatus();
    mSteps.SetBusy(false);
    if (failure)
        mSteps.ShowNotice(failure->title, failure->text);
}

std::optional<std::string> DMobileImport::ChooseDeviceSong(const std::string& deviceAddress)
{
    // The window is released whenever an answer is awaited and made busy again for the network
    // work that follows.
    mSteps.SetBusy(false);
    if (!mSteps.AskYesOrNo("Import Will Replace SongLayers",
                           "The audio you are importing will be placed on the Song Layer. If you currently have "
                           "anything on the Song Layer it will be replaced and cannot be recovered."))
        return std::nullopt;
    mSteps.SetBusy(true);
    // Stored as soon as the user agrees, so it stays set even when the import fails later.
    StoreSetting(kPrefOwnsMobileDevice, 1);

    const auto names = FetchSongNames(deviceAddress);
    if (!names)
        throw kNoSongList;
    const DMessagePtr list = MakeMessage(kMsgReadState);
    for (size_t index = 0; index < names->size(); ++index)
        list->SetString("song_name_" + std::to_string(index), (*names)[index]);

    mSteps.SetBusy(false);
    DiOSDeviceImportDialog dialog(list);
    dialog.ShowBlocking(mApp.GetMainWindow());
    // SongIndex indexes names, so with three names only 0 to 2 pass; an index out of range, or an
    // empty list, counts as backing out.
    if (dialog.IsCancelled() || dialog.SongIndex() < 0 || dialog.SongIndex() >= std::ssize(*names))
        return std::nullopt;
    mSteps.SetBusy(true);
    return (*names)[dialog.SongIndex()];
}

void DMobileImport::ImportDeviceSong(const std::string& songAddress)
{
    const std::string imports = mSession.TempFolder() + kImportsFolder;
    // Clears what an earlier import may have left, so that old layer files cannot mix with the new
    // ones.
    DPath::Delete(imports);
    if (!DPath::CreateFolder(imports))
        throw kNotStored;
    // Runs on every way out, thrown failures included. It also runs after a successful
    // replacement, so mReplaceSongLayers must be done with the staged files when it returns.
    const ScopeGuard tidy([&] { DPath::Delete(imports); });

    const auto song = ImportSongDescription(songAddress, imports);
    if (!song)
        throw kIncomplete;
    if (song->tracks.empty())
        throw kNothingRecorded;
    DownloadTracks(songAddress, *song, imports);
    if (!ReplaceSongLayersWith(imports))
        throw kNotStored;
}

void DMobileImport::DownloadTracks(const std::string& songAddress, const DDeviceSong& song, const std::string& folder)
{
    mApp.PushStatus("SYNCHRONIZING...");
    int64_t downloaded = 0;
    // Starts at a value that no percentage has, so that 0% is shown too.
    int64_t shownPercent = -1;
    // A track's length is known only once it begins, so all four are taken to be as long as the one at hand.
    const auto showProgress = [&](int64_t pieceBytes, int64_t trackBytes) {
        downloaded += pieceBytes;
        // With four tracks of 1,000,000 bytes, 3,000,000 bytes downloaded give 75. If the last
        // track has only 500,000, the same count gives 150, which the next line suppresses.
        const int64_t percent = downloaded * 100 / (DDeviceSong::kTrackCount * trackBytes);
        // The exchange remembers the new figure, so many small pieces within one percent push the
        // status only once.
        if (percent <= kLastPercentShown && std::exchange(shownPercent, percent) != percent)
            mApp.PushStatus(Format("DOWNLOADING AUDIO FILES: %d%%", percent));
    };

    for (const DDeviceTrack& track : song.tracks) {
        DHTTPStream wave(songAddress + track.WaveName(), kRecordingLimits, DHTTPStream::Caching::Direct);
        if (wave.Failed())
            throw kNotFetched;
        const auto layer = DFileStream::CreateOrReplace(folder + track.LayerFileName(), StreamMode::Write);
        if (!ConvertTrack(wave, *layer, showProgress))
            throw kIncomplete;
    }
}

bool DMobileImport::ReplaceSongLayersWith(const std::string& stagedFolder)
{
    // With a connected bridge, the files are prepared while still staged, before the song takes
    // them over.
    if (DRiffBridge* bridge = DRiffBridge::Connected())
        bridge->PrepareForNetwork(stagedFolder);
    const DMessagePtr values = ReadMessageFile(RiffFileIn(stagedFolder));
    values->SetWhat(kMsgReadMeta);
    // The riff file's keys carry a neutral mark as their prefix; it is swapped for the path of the
    // song layers riff before the values are handed on.
    values->ReplaceKeyPrefix(DRiffBay::kSongLayersMark, kPathSongLayersRiff);
    return mReplaceSongLayers(stagedFolder, values);
}

} // namespace marrowfen
