/*
 * Keeps a table from riff name to a node reference and a flag that tells whether the server has
 * the riff, all under one lock. Callers hold names, not pointers, so a riff can vanish between two
 * calls and each lookup copes with a missing name. Longer work is posted to the engine and waited
 * for, while short work runs on the calling thread with the lock held, which makes Remove wait.
 */
#include "collaboration/DSharedSong.h"

#include "foundation/WaitForQueuedMessages.h"
#include "foundation/files/PathNames.h"
#include "riffs/DRiffBay.h"
#include "riffs/song/DRiffSwitcher.h"

namespace marrowfen {

namespace {

constexpr std::string_view kRiffsPrefix = ".app.lb.";

} // namespace

bool DSharedSong::IsRiffName(const std::string& name)
{
    // The name becomes one part of a dotted path, as Intro becomes .app.lb.Intro, so a dot inside
    // it would add a level. kSongLayersRiffName is accepted without these tests.
    const bool isPlain = IsPathComponent(name) && name.find_first_of(".~*?[") == std::string::npos;
    return name == kSongLayersRiffName || (isPlain && RiffPath(name).starts_with(kPathRiffPrefix));
}

std::string DSharedSong::RiffPath(const std::string& name)
{
    return std::string(kRiffsPrefix) + name;
}

void DSharedSong::Add(DRiffBay& riff, bool isOnServer)
{
    const DScopedLock guard(mLock);
    // Adding a name again replaces both the reference and the server flag.
    mMembers.insert_or_assign(riff.Name(), Member{&riff, isOnServer});
}

void DSharedSong::Remove(const DRiffBay& riff)
{
    const DScopedLock guard(mLock);
    mMembers.erase(riff.Name());
}

DRiffBay* DSharedSong::Find(const std::string& name) const
{
    const DScopedLock guard(mLock);
    const auto member = mMembers.find(name);
    return member == mMembers.end() ? nullptr : member->second.riff.Get<DRiffBay>();
}

std::vector<std::string> DSharedSong::Names() const
{
    const DScopedLock guard(mLock);
    std::vector<std::string> names;
    for (const auto& [name, member] : mMembers)
        names.push_back(name);
    return names;
}

std::string DSharedSong::NameIn(const DMessage& notice) const
{
    const DNodeRef* riff = notice.FindObject<DNodeRef>(kKeyRiff);
    const DScopedLock guard(mLock);
    for (const auto& [name, member] : mMembers)
        if (riff && *riff && riff->Address() == member.riff.Address())
            return name;
    return {};
}

bool DSharedSong::IsOnServer(const std::string& name) const
{
    const DScopedLock guard(mLock);
    const auto member = mMembers.find(name);
    return member != mMembers.end() && member->second.isOnServer;
}

void DSharedSong::MarkOnServer(const std::string& name)
{
    const DScopedLock guard(mLock);
    if (const auto member = mMembers.find(name); member != mMembers.end())
        member->second.isOnServer = true;
}

void DSharedSong::Visit(const std::string& name, const std::function<void(DRiffBay&)>& work)
{
    mSwitcher.Post([&] {
        // The lookup happens when the engine gets to the function, not when it is posted, because
        // the riff may be removed in between.
        if (DRiffBay* riff = Find(name))
            work(*riff);
    });
    // The posted function holds references to this call's arguments, so it must have run before
    // they go out of scope.
    WaitForEngine();
}

void DSharedSong::WithRecorder(const std::string& name, const std::function<void(DRiffRecorderBay&)>& work)
{
    // Find takes the same lock again, so the lock has to be one that its holder can enter twice.
    const DScopedLock guard(mLock);
    if (DRiffBay* riff = Find(name); riff && riff->GetRecorder())
        work(*riff->GetRecorder());
}

void DSharedSong::WaitForEngine()
{
    if (DLooper* engine = mSwitcher.Looper())
        WaitForQueuedMessages(*engine);
}

} // namespace marrowfen
