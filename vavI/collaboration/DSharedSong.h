#pragma once

#include "foundation/DNode.h"

#include <functional>
#include <map>

namespace marrowfen {

class DRiffBay;
class DRiffRecorderBay;
class DRiffSwitcher;

/// The riffs that the bridge keeps in step with the server, and its only way of reaching them: the engine may remove a
/// riff at any moment, so the bridge knows them by name.
///
/// Add and Remove are for the engine's thread, the rest for the bridge's.
class DSharedSong {
public:
    /// The switcher outlives the bridge.
    explicit DSharedSong(DRiffSwitcher& switcher) : mSwitcher(switcher) {}

    /// Whether a name can be a node's and a folder's, and is one under which changes are reported.
    static bool IsRiffName(const std::string& name);
    static std::string RiffPath(const std::string& name);

    void Add(DRiffBay& riff, bool isOnServer);
    void Remove(const DRiffBay& riff);

    std::vector<std::string> Names() const;
    /// Of the notice's kKeyRiff; empty when that is not in the song.
    std::string NameIn(const DMessage& notice) const;
    /// False for a riff made here that has yet to be sent, and for one that is not in the song.
    bool IsOnServer(const std::string& name) const;
    void MarkOnServer(const std::string& name);

    /// Does the work on the engine's thread, if the riff is still there, and waits for it.
    void Visit(const std::string& name, const std::function<void(DRiffBay&)>& work);
    /// Does short work at once, on this thread, while the riff is kept from being removed.
    void WithRecorder(const std::string& name, const std::function<void(DRiffRecorderBay&)>& work);
    /// Returns when the engine has handled all that it was sent so far.
    void WaitForEngine();

    DRiffSwitcher& Switcher() { return mSwitcher; }

private:
    struct Member {
        DNodeRef riff;
        bool isOnServer;
    };

    DRiffBay* Find(const std::string& name) const;

    DRiffSwitcher& mSwitcher;
    mutable DLock mLock;
    std::map<std::string, Member> mMembers;
};

} // namespace marrowfen
