#include "backing/drums/DDrummer.h"

#include "backing/BackingMessages.h"
#include "backing/DMultiRexPlayer.h"
#include "foundation/DLooper.h"
#include "foundation/DebugLog.h"
#include "foundation/files/DPath.h"
#include "foundation/files/PathNames.h"

namespace marrowfen {

namespace {

/// Shared, so that sections whose message is never handled go with it.
using SectionsInTransit = std::shared_ptr<DDrumSectionList>;

constexpr char kServerLoopSuffix[] = ".mrc.rx2";
constexpr char kDefaultLoopSuffix[] = ".rx2";
constexpr int kTakePollMilliseconds = 10;

/// Empty when there is no such loop. A part can only name files in its own folder.
std::string FindLoop(const std::string& folder, const std::string& name, const std::string& suffix)
{
    for (const std::string& file : {name + kServerLoopSuffix, name + suffix}) {
        const std::string path = folder + file;
        if (IsPathComponent(file) && (IsRemotePath(path) || DPath::Exists(path)))
            return path;
    }
    DebugLog("DDrummer: no loop %s in %s\n", name, folder);
    return {};
}

} // namespace

// The loader's side.

void DDrummer::SetLoader(DNode* loader)
{
    mLoader.Set(loader);
    // The loader is stopped whenever a song is closed, and the count-in's drummer outlives that.
    if (loader)
        mAborted = false;
}

void DDrummer::AbortLoad()
{
    mStale = false;
    mAborted = true;
}

void DDrummer::CloseLoading()
{
    AbortLoad();
    DScopedLock guard(mGate->lock);
    mGate->open = false;
}

DMessagePtr DDrummer::MakeLoaderJob(std::function<void()> job) const
{
    return MakeFunctionMessage([gate = mGate, job = std::move(job)] {
        DScopedLock guard(gate->lock);
        if (gate->open)
            job();
    });
}

void DDrummer::DisposePlayers()
{
    DScopedLock guard(mSectionLock);
    for (const auto& section : mSections)
        section->Player().Dispose();
}

void DDrummer::LoadSections(const DMessagePtr& part)
{
    if (mAborted)
        return;
    DScopedLock guard(mGate->lock);
    if (std::exchange(mHasHandedOver, true))
        ClearSections();

    // Decoded before the engine has them, so that the first hit is never missed.
    const auto sections = std::make_shared<DDrumSectionList>(CreateSections(part));
    const Levels levels = Levels::NearestTo(part->Int64Or(kKeyRestoreIntensity, GetIntensity()), *sections);
    for (const auto& section : *sections)
        if (levels.Includes(*section) && !mAborted)
            section->Player().RequestLoad(nullptr);
    if (mAborted)
        return;

    const DMessagePtr handOver = MakeMessage(kMsgAddSections);
    handOver->SetObject<SectionsInTransit>(kKeyDrumSections, sections);
    if (Looper())
        SendMessage(this, handOver);
    else
        Handle(handOver);
}

DDrumSectionList DDrummer::CreateSections(const DMessagePtr& part)
{
    DDrumSectionList sections;
    const std::string* folder = part->PeekString(kKeyPartPath);
    const std::string suffix = part->StringOr("filesuffix", kDefaultLoopSuffix);

    for (int entry = 0; folder && !mAborted; ++entry) {
        const std::string name = "DrumSection" + std::to_string(entry);
        const std::string* loop = part->PeekString(name + ".rexfile");
        if (!loop)
            break;
        if (const std::string path = FindLoop(*folder, *loop, suffix); !path.empty()) {
            sections.push_back(CreateSection(name, path, part->Int32Or(name + ".length", 0)));
            sections.back()->ReadState(part);
        }
    }
    return sections;
}

std::unique_ptr<DDrumSection> DDrummer::CreateSection(const std::string& name, const std::string& path,
                                                      int32_t lengthInTicks)
{
    auto section = std::make_unique<DDrumSection>(name, kOutputCount);
    section->SetPlayer(DMultiRexPlayer::Create(path, lengthInTicks));
    return section;
}

void DDrummer::ClearSections()
{
    mTakeDue = true;
    while (mTakeDue && !mAborted && !DThread::StopRequested()) {
        DLooper* loop = Looper();
        if (loop && loop->IsRunning() && !loop->IsLoopThread())
            AwaitTake(*loop);
        else
            TakeSections();
    }

    DDrumSectionList retired;
    {
        DScopedLock guard(mSectionLock);
        retired.swap(mRetired);
    }
    if (DLooper* loop = Looper())
        for (const auto& section : retired)
            section->ReleasePlayer(*loop);
}

/// Also returns when the request will not be answered: the loop has stopped, or has dropped it.
void DDrummer::AwaitTake(DLooper& loop)
{
    const DMessagePtr request = MakeMessage(kMsgTakeSections);
    SendMessage(this, request);
    do
        DThread::Sleep(kTakePollMilliseconds);
    while (mTakeDue && request.use_count() > 1 && loop.IsRunning() && !mAborted && !DThread::StopRequested());
}

// The engine's side.

void DDrummer::TakeSections()
{
    DScopedLock guard(mSectionLock);
    // A request that arrives after the loader has helped itself must not take the next part's sections.
    if (mTakeDue.exchange(false))
        RetireSections();
}

void DDrummer::RetireSections()
{
    std::move(mSections.begin(), mSections.end(), std::back_inserter(mRetired));
    mSections.clear();
}

void DDrummer::AddSections(const DMessage& message)
{
    const auto* sections = message.FindObject<SectionsInTransit>(kKeyDrumSections);
    if (!sections)
        return;
    RetireSections();
    mSections.swap(**sections);
    FollowTransportTempo();
    Reselect();
}

} // namespace marrowfen
