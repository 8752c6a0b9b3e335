#include "backing/drums/DDrummer.h"

#include "backing/BackingMessages.h"
#include "backing/DMultiRexPlayer.h"
#include "foundation/DLooper.h"
#include "foundation/DebugLog.h"
#include "foundation/files/DPath.h"
#include "foundation/files/PathNames.h"

#include <mutex>
#include <set>

namespace marrowfen {

namespace {

/// A new section list on its way to the engine, which leaves the old one in its place. The loader shares it, so that
/// whichever list comes back is freed there, off the audio thread.
struct SectionsInTransit {
    uint64_t handOver;
    DDrumSectionList sections;
};
using TransitPtr = std::shared_ptr<SectionsInTransit>;

constexpr char kServerLoopSuffix[] = ".mrc.rx2";
constexpr char kDefaultLoopSuffix[] = ".rx2";
constexpr int kEnginePollMilliseconds = 10;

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

std::function<void()> DDrummer::BehindGate(std::function<void()> job) const
{
    return [gate = mGate, job = std::move(job)] {
        DScopedLock guard(gate->lock);
        if (gate->open)
            job();
    };
}

DMessagePtr DDrummer::MakeLoaderJob(std::function<void()> job) const
{
    return MakeFunctionMessage(BehindGate(std::move(job)));
}

DMessagePtr DDrummer::MakeRepeatingLoaderJob(std::function<void()> job) const
{
    using Functor = DLambdaFunctor<std::function<void()>>;
    return MakeRepeatingFunctionMessage(std::make_shared<Functor>(BehindGate(std::move(job))));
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

    // Decoded before the engine has them, so that the first hit is never missed. The old part plays on meanwhile.
    std::vector<std::string> damaged;
    DDrumSectionList sections = CreateSections(part, damaged);
    const Levels levels = Levels::NearestTo(part->Int64Or(kKeyRestoreIntensity, GetIntensity()), sections);
    for (const auto& section : sections)
        if (levels.Includes(*section) && !mAborted)
            section->Player().RequestLoad(nullptr);
    if (mAborted)
        return;
    for (const auto& section : sections)
        if (section->Player().IsDamaged())
            damaged.push_back(section->Player().GetPath());
    TellOfDamagedLoops(damaged);
    HandOver(std::move(sections));
}

void DDrummer::TellOfDamagedLoops(const std::vector<std::string>& paths) const
{
    static std::mutex lock;
    static std::set<std::string> told;
    std::string names;
    {
        const std::lock_guard guard(lock);
        for (const std::string& path : paths)
            if (told.insert(path).second)
                names += "\n" + BaseNameOf(path);
    }
    if (!names.empty())
        SendMessageTo(kPathApp, MakeMessage(kMsgShowMessage, {{kKeyTitle, "Damaged Drum Loops"},
                                                              {kKeyContents, "These loops of the drum part could not "
                                                                             "be read, and stay silent:" +
                                                                                 names}}));
}

DDrumSectionList DDrummer::CreateSections(const DMessagePtr& part, std::vector<std::string>& damaged)
{
    DDrumSectionList sections;
    const std::string* folder = part->PeekString(kKeyPartPath);
    const std::string suffix = part->StringOr("filesuffix", kDefaultLoopSuffix);

    for (int entry = 0; folder && !mAborted; ++entry) {
        const std::string name = "DrumSection" + std::to_string(entry);
        const std::string* loop = part->PeekString(name + ".rexfile");
        if (!loop)
            break;
        const std::string path = FindLoop(*folder, *loop, suffix);
        if (path.empty())
            continue;
        try {
            sections.push_back(CreateSection(name, path, part->Int32Or(name + ".length", 0)));
            sections.back()->ReadState(part);
        } catch (const DException& error) {
            DException::Log(error);
            damaged.push_back(path);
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

void DDrummer::HandOver(DDrumSectionList sections)
{
    const auto transit = std::make_shared<SectionsInTransit>(SectionsInTransit{++mLastHandOver, std::move(sections)});
    mHandOverDue = transit->handOver;
    const DMessagePtr message = MakeMessage(kMsgAddSections);
    message->SetObject<TransitPtr>(kKeyDrumSections, transit);

    DLooper* loop = Looper();
    if (loop && loop->IsRunning() && !loop->IsLoopThread()) {
        SendMessage(this, message);
        AwaitEngine(message);
    } else {
        Handle(message);
    }

    DDrumSectionList left;
    {
        DScopedLock guard(mSectionLock);
        // A hand-over that the engine has not taken by now never happens: the new list is what comes back.
        uint64_t due = transit->handOver;
        mHandOverDue.compare_exchange_strong(due, 0);
        left.swap(transit->sections);
    }
}

void DDrummer::AwaitEngine(const DMessagePtr& message) const
{
    const DLooper* loop = Looper();
    if (!loop || loop->IsLoopThread())
        return;
    while (message.use_count() > 1 && loop->IsRunning() && !mAborted && !DThread::StopRequested())
        DThread::Sleep(kEnginePollMilliseconds);
}

// The engine's side.

/// A swap, so that the audio thread neither builds nor frees anything for a change of part.
void DDrummer::AddSections(const DMessage& message)
{
    const auto* transit = message.FindObject<TransitPtr>(kKeyDrumSections);
    uint64_t handOver = transit ? (*transit)->handOver : 0;
    if (!transit || !mHandOverDue.compare_exchange_strong(handOver, 0))
        return;
    mSections.swap((*transit)->sections);
    FollowTransportTempo();
    Reselect();
}

} // namespace marrowfen
