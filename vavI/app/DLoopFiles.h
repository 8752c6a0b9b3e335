#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace marrowfen {

class DApplication;
class DMultiRexBay;
class DUserPaths;

/// The loop files that the riffs' loop slots play: opening one into a slot, and finding one that the song names but
/// that is not where it was. Jobs, one at a time.
class DLoopFiles {
public:
    using Notice = std::function<void(const std::string& title, const std::string& text)>;

    /// `releaseWindow` frees the main window that a file dialog has left busy.
    DLoopFiles(const DApplication& app, const DUserPaths& userPaths, Notice showNotice,
               std::function<void()> releaseWindow);

    /// Does nothing without a bay; tells the user when the file will not open.
    void Open(DMultiRexBay* bay, int slot, const std::string& path);
    /// Empty when the loop is given up. Once the musician declines to look for one, the song's other missing loops
    /// are given up without asking.
    std::string Locate(const std::string& missingPath);
    /// The song has loaded: the next one's missing loops are asked about again.
    void AskAgain() { mSkipMissing = false; }

private:
    const DApplication& mApp;
    const DUserPaths& mUserPaths;
    const Notice mShowNotice;
    const std::function<void()> mReleaseWindow;
    std::atomic<bool> mSkipMissing = false;
};

} // namespace marrowfen
