#pragma once

#include "collaboration/CollaborationMessages.h"
#include "foundation/DStringNode.h"
#include "network/DNetworkLooper.h"

namespace marrowfen {

/// The connection to the server of a shared song, which keeps the open song in step with everybody else's.
///
/// The application owns the one bridge of the process. Its observers get the kSync values as value notices under its
/// path. Any thread may use the flags.
class DRiffBridge final : public DNetworkLooper {
public:
    explicit DRiffBridge(DNode* application);
    ~DRiffBridge() override;

    /// Null while there is no bridge. The owner destroys it only while no job is using it.
    static DRiffBridge* Current();
    /// The bridge while it is connected, else null.
    static DRiffBridge* Connected();

    /// Asks the server for the song. False without a connection.
    bool BeginSync(const std::string& songName, const std::string& title);
    /// Also ends the session: the flags fall, and changes are no longer reported here.
    void Disconnect(bool finishCurrentFile) override;

    /// Turns the raw layer files in and below a folder into WavPack files for upload. Throws DException.
    void PrepareForNetwork(const std::string& folder);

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
    /// While the application opens the shared song.
    bool IsLoading() const { return mLoading; }
    void SetLoading(bool loading) { mLoading = loading; }

    /// Tells the observers one of the kSync values.
    void AnnounceSyncStep(std::string_view step);

private:
    void MessageReceived(const DMessagePtr& message) override;
    void FileUploaded(const std::string& path) override;
    void ConnectionLost(int error) override;

    void EndSession();
    void CountMusician(const DMessage& message, int change);

    DStringNode mSongName{"songname"};
    DStringNode mSongTitle{"songtitle"};
    std::atomic<int> mMusicianCount = 0;
    std::atomic<bool> mSynchronising = false;
    std::atomic<bool> mApplyingServerChanges = false;
    std::atomic<bool> mImporting = false;
    std::atomic<bool> mLoading = false;
};

} // namespace marrowfen
