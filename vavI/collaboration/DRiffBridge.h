#pragma once

#include "collaboration/CollaborationMessages.h"
#include "collaboration/DSharedSong.h"
#include "foundation/DStringNode.h"
#include "foundation/files/DOpenFile.h"
#include "network/DNetworkLooper.h"

#include <set>

namespace marrowfen {

/// The connection to the server of a shared song, which keeps the open song in step with everybody else's.
///
/// The application owns the one bridge of the process. Its observers get the kSync values as value notices under its
/// path. Any thread may use the flags. docs/network.md describes what it exchanges with the server.
class DRiffBridge final : public DNetworkLooper {
public:
    /// Makes an empty riff, with its folder, for values that it may first put right. Called on the bridge's loop.
    using RiffMaker = std::function<std::shared_ptr<DRiffBay>(const std::string& name, const DMessagePtr& values)>;

    /// The switcher and the loop that writes the takes, which may be null, outlive the bridge.
    DRiffBridge(DNode* application, DRiffSwitcher& switcher, DLooper* fileLoop, RiffMaker makeRiff);
    ~DRiffBridge() override;

    /// Null while there is no bridge. The owner destroys it only while no job is using it.
    static DRiffBridge* Current();
    /// The bridge while it is connected, else null.
    static DRiffBridge* Connected();

    /// Asks the server for the song. False without a connection.
    bool BeginSync(const std::string& songName, const std::string& title);
    /// The application's answer to kSyncAwaitsScreens: announces kSyncEnded and gives the window back to the user.
    void EndSync();
    /// Also ends the session: the flags fall, and changes are no longer reported here.
    void Disconnect(bool finishCurrentFile) override;

    /// Keeps a riff that is being added to the song in step. One whose kKeyClientId is this client goes to the server.
    void BridgeRiff(DRiffBay& riff, const DMessage& savedValues);
    void UnbridgeRiff(const DRiffBay& riff) { mSong.Remove(riff); }

    /// Turns the raw layer files in and below a folder into WavPack files for upload. Throws DException.
    void PrepareForNetwork(const std::string& folder);

    /// Whether the song has a layer whose file the server has not confirmed. Waits for the bridge's loop, so it is
    /// asked once the connection has ended, and from another thread.
    bool HasUnsentTakes();
    /// The same for a song's folder that a run which ended abruptly has left, from what the folder itself records:
    /// whether one of these layer files, which are there, is not known to have reached the server.
    static bool HasUnsentFiles(const std::string& songFolder, const std::vector<std::string>& layerFiles);

    std::string SongName() const { return mSongName.Value(); }
    std::string SongTitle() const { return mSongTitle.Value(); }
    /// Given by the server at the login.
    int64_t ClientId() const;
    bool IsPremium() const;
    int MusicianCount() const { return mMusicianCount; }

    /// From BeginSync until the song agrees with the server's.
    bool IsSynchronising() const { return mSynchronising; }
    void ClearSynchronising() { mSynchronising = false; }
    bool IsApplyingServerChanges() const { return mApplyingServerChanges; }
    /// From the start of an import until its last file has been uploaded.
    bool IsImporting() const { return mImporting; }
    void SetImporting(bool importing) { mImporting = importing; }
    /// All the import's riffs are in the song: it ends once their files have been uploaded.
    void FinishImport();
    /// While the application opens the shared song.
    bool IsLoading() const { return mLoading; }

    /// What the song reports of its own changes.
    void Handle(const DMessagePtr& message) override;

private:
    using LayerId = std::pair<std::string, int>; // The riff's name and the layer's number.

    void MessageReceived(const DMessagePtr& message) override;
    void FileReceived(const std::string& path, const DMessagePtr& header) override;
    void FileUploaded(const std::string& path) override;
    void ConnectionLost(int error) override;
    void Idle() override;

    // The session.
    void AnnounceSyncStep(std::string_view step);
    void AnnounceProgress(float percent);
    void FinishDownload();
    void EndSession();
    void ReleaseWindow(const std::string& source);
    void ReserveLayer(const std::string& riffName);

    // To the server (DRiffBridge.send.cpp).
    void Send(const DMessagePtr& message);
    void SendValues(int32_t what, const DMessage& report);
    void SendRiff(const std::string& name);
    void SendRiffRemoval(const DMessage& notice);
    void SendLayerNotice(const DMessage& notice);
    void SendLayer(const std::string& riffName, int number);
    void SendPlaylist();
    DMessagePtr CurrentPlaylist();

    // From the server (DRiffBridge.receive.cpp).
    int64_t OriginOf(const DMessage& message) const;
    void ReceiveFileCount(const DMessage& message);
    void ReceiveEndOfSong(const DMessage& message);
    void ReceiveMusician(const DMessage& message);
    void ReceiveValues(const DMessage& message);
    void ReceivePlaylist(const DMessage& message);
    void ReceiveRiff(const DMessage& message);
    void ReceiveRiffRemoval(const DMessage& message);
    void ReceiveLayer(const DMessage& message);
    void ReceiveLayerRequest(const DMessage& message);
    void OpenLayerFile(const LayerId& layer, const DMessagePtr& description);

    // Files (DRiffBridge.files.cpp).
    std::string Upload(const std::string& layerFile);
    bool IsOnServer(const std::string& layerFile) const;
    /// Keeps the path in the song's folder, so that the next run knows it too.
    void NoteOnServer(const std::string& path);
    void EndImportOnceUploaded();

    DSharedSong mSong;
    DLooper* const mFileLoop;
    const RiffMaker mMakeRiff;

    DStringNode mSongName{"songname"};
    DStringNode mSongTitle{"songtitle"};
    std::atomic<int> mMusicianCount = 0;
    std::atomic<bool> mSynchronising = false;
    std::atomic<bool> mDownloading = false;
    std::atomic<bool> mApplyingServerChanges = false;
    std::atomic<bool> mImporting = false;
    std::atomic<bool> mLoading = false;

    // These belong to the bridge's loop.
    int64_t mFilesExpected = 0;
    int64_t mFilesReceived = 0;
    bool mImportIsComplete = false;
    /// The meta text of the playlist as the server has it.
    std::string mSharedPlaylist;
    /// The server's layers, whose files may be still to come.
    std::map<LayerId, DMessagePtr> mRemoteLayers;
    /// The paths of the files that the server has, or is being sent.
    std::set<std::string> mSharedFiles;
    /// Held open, so that deleting a layer cannot take its file from under the upload.
    std::map<std::string, DOpenFile> mUploads;
};

} // namespace marrowfen
