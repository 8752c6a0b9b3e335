#pragma once

#include <string>
#include <vector>

namespace marrowfen {

/// Keeps a second instance of the program out of the temp folder, where it would take the open song for the remains of
/// a crash. The system releases the lock however the process ends.
///
/// The instance that came second can hand its files over to the owner, through a pipe in the folder.
class DInstanceLock {
public:
    /// Tries for the lock without waiting. The folder ends with "/".
    explicit DInstanceLock(const std::string& folder);
    DInstanceLock(const DInstanceLock&) = delete;
    DInstanceLock& operator=(const DInstanceLock&) = delete;
    ~DInstanceLock();

    bool IsHeldByAnother() const { return mHeldByAnother; }

    /// Gives absolute paths to the owner. False when they could not all be delivered.
    bool HandOver(const std::vector<std::string>& paths) const;
    /// For the owner: what has been handed over since the last call. Never waits.
    std::vector<std::string> TakeHandedOver() const;

private:
    void OpenPipe();

    const std::string mPipePath;
    int mFolder = -1;
    int mPipe = -1;
    bool mHeldByAnother = false;
};

} // namespace marrowfen
