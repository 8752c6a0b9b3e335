#pragma once

#include "app/AppState.h"
#include "app/DWorkFolder.h"
#include "foundation/DMessage.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace marrowfen {

class DApplication;
class DJobs;
class DRiffBay;
class DStringNode;
class DUserPaths;
struct DAudioGraph;
struct UnsentTakes;

/// The open song as it lies on the disk: the work folder that it is unpacked into, the working copy that a crash is
/// recovered from, the takes that a shared song's server lacks, and the steps of loading and closing it that touch
/// neither the riffs' making nor the window.
///
/// Any thread, unless noted; the jobs that use it run one at a time.
class DSongSession {
public:
    /// What the session asks of the application.
    struct Calls {
        /// Returns once the engine has handled everything that was sent to it so far.
        std::function<void()> waitForEngine;
        /// A message box over the main window, which waits for the answer.
        std::function<void(const std::string& title, const std::string& text)> showNotice;
        std::function<void()> updateWindowTitle;
        /// Writes every riff of the song to its file.
        std::function<void()> saveAllRiffs;
    };

    /// The file loop is borrowed from the jobs whenever it is waited for, since the loaders come and go.
    DSongSession(DApplication& app, DSongState& song, const DAudioGraph& graph, DStringNode& songName,
                 const DUserPaths& userPaths, const DJobs& jobs, Calls calls);

    /// Asked for once, at start-up. The temporary folder moves on when its disk refuses a file, and the open song
    /// cannot follow it.
    void UseTempFolder(std::string folder) { mTempFolder = std::move(folder); }
    const std::string& TempFolder() const { return mTempFolder; }

    /// For the window: the song's name, marked when it is modified, or the shared song's.
    std::string Title() const;

    // The work folder.

    /// A shared song has its own.
    DWorkFolder WorkFolder() const;
    bool HasRoomToRecord() const;
    /// Warns the user when there is too little room.
    bool CheckDiskSpace();
    /// Without `descend` everything goes that is not open. With it, what the song does not use goes, or with
    /// `onlyEmpty` just the empty riff folders. `forget` also drops the song's path. A shared song's folder is left
    /// alone.
    void Clean(bool forget, bool descend, bool onlyEmpty);
    /// For the end of the run: nothing is left for a recovery. Failures are logged.
    void EmptyWorkFolder();
    /// For a run that ends at once, while the riffs still hold their takes open, with nothing left unsaved.
    void DiscardWorkFolder();

    // The working copy.

    /// With the song-layers riff, which comes last.
    std::vector<DRiffBay*> RiffsOfSong() const;
    /// Those that have been written.
    std::vector<std::string> RiffFilesOfSong() const;
    /// Waits until every take that has ended is in its file.
    void WaitForTakes();
    void WriteSongFile() { WriteSongFile(WorkFolder()); }
    void WriteSongFile(const DWorkFolder& folder);
    DMessagePtr SongValues() const;
    static void WriteRiffFile(DRiffBay& riff, const std::string& path, const std::string& writtenTo = {});
    void WriteWorkingCopy();
    /// For a working copy that is as the song file has it: which file that is, for a recovery.
    void RememberSongFile() const;

    // A shared song's takes that the server does not have.

    /// Ends the Jamlace session, if there is one. When takes have not reached its server, the song is saved under a new
    /// name and the user is told. False when that fails, so that the cache has the only copy of them.
    bool KeepUnsentTakes();
    void TellOfUnsentTakes(const UnsentTakes& takes);

    // The song file. Jobs.

    /// Packs the work folder into the song's file. False when the song has no file yet, or it cannot be written.
    bool SaveFiles();
    /// The song file from the work folder, whose values have been brought up to date.
    bool PackWorkFolder(const std::string& path);
    /// The same from the work folder as it is, with the values written beside the song file: the work folder's disk
    /// has no room for them.
    bool PackWithValuesBeside(const std::string& path);
    /// Makes the path the song's file and saves to it. Tells the user of a failure.
    bool SaveTo(const std::string& path);

    // Opening, loading and closing. Jobs.

    /// Empty when the user cancels. Main thread or a job.
    std::string ChooseSongPath(bool alwaysAsk);
    /// Asks the main window for the song that the request names, so that the views have let go of the old riffs
    /// before new ones arrive.
    void RequestLoad(const DMessagePtr& request);
    void BeginLoading();
    void EndLoading();
    /// Without a path the song is "Untitled".
    void NameSong(const std::string& path);
    /// What it throws is worded for the user. Leftovers of an earlier run may stand in for the song file.
    void UnpackSong(const std::string& path, bool hasLeftovers);
    /// The switcher's answer is what tells the application and the views that a song has been loaded, and what ends
    /// the launch. So it is asked to read even when there is no file.
    void RestoreArrangement();
    /// Ends the shared song's link to its server.
    void DestroyRiffBridge();
    /// Removes every riff and empties the work folder.
    void DiscardSong();

private:
    /// Gives the new song file; none on failure.
    std::string SetSongAside(const DWorkFolder& folder);
    /// Of a song file that has just been written whole.
    void RememberSavedSongFile() const;
    /// Lets the main thread handle what it has been sent, which ends the riffs that were removed.
    void WaitForMainThread();

    DApplication& mApp;
    DSongState& mSong;
    const DAudioGraph& mGraph;
    DStringNode& mSongName;
    const DUserPaths& mUserPaths;
    const DJobs& mJobs;
    const Calls mCalls;
    std::string mTempFolder;
};

} // namespace marrowfen
