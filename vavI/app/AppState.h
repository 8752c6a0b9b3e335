#pragma once

#include "app/DSongPhase.h"

#include <atomic>
#include <mutex>
#include <string>
#include <utility>

namespace marrowfen {

/// A string that the main thread and the jobs both use.
class DSharedText {
public:
    std::string Get() const
    {
        const std::lock_guard lock(mMutex);
        return mText;
    }
    void Set(std::string text)
    {
        const std::lock_guard lock(mMutex);
        mText = std::move(text);
    }
    /// Leaves it empty.
    std::string Take()
    {
        const std::lock_guard lock(mMutex);
        return std::exchange(mText, {});
    }

private:
    mutable std::mutex mMutex;
    std::string mText;
};

/// Where the program is in its life. Any thread may read and write.
struct DRunState {
    /// From construction until the first song is open and the ping has ended.
    std::atomic<bool> launching = true;
    /// The work folder held riffs at start-up: the last run did not end cleanly. Cleared when the launch is done.
    std::atomic<bool> hasLeftovers = false;
    /// The launch has chosen its song. Until then a song that the user opens becomes the startup song.
    std::atomic<bool> launchSongChosen = false;
    DSharedText startupSong;
    /// While set, messages and commands are dropped.
    std::atomic<bool> quitting = false;
    /// The process ends with the application, so its teardown leaves the song's memory to that end.
    bool endsWithTheProcess = false;
};

/// What is going on with the open song. Any thread may read and write.
struct DSongState {
    DSongPhaseState phase;
    /// The file that saving writes to; fewer than two characters mean none.
    DSharedText path;
    std::atomic<bool> modified = false;
    /// The song belongs to a Jamlace session, so nobody is asked whether to save it.
    std::atomic<bool> saveSuppressed = false;
    /// The number in the next riff's name.
    std::atomic<int> riffCounter = 1;
};

} // namespace marrowfen
