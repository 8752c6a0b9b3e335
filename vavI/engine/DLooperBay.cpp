#include "engine/DLooperBay.h"

#include "dsp/TBuffer.h"
#include "engine/DDriverBay.h"
#include "engine/EngineMessages.h"
#include "foundation/AudioNoticeOutbox.h"
#include "foundation/AudioThreadRules.h"
#include "foundation/DThread.h"
#include "foundation/DebugLog.h"
#include "foundation/ScopeGuard.h"

#include <utility>
#include <xmmintrin.h>

namespace marrowfen {

namespace {

constexpr int64_t kJoinMicroseconds = 5'000'000;
/// A lost device closes in a fraction of this, unless its server hangs, when it never does.
constexpr int64_t kLostDriverStopMicroseconds = 1'000'000;
constexpr int64_t kWatchMicroseconds = 100'000;
constexpr int kMostRequestWalks = 16;

thread_local bool tInBlock = false;

/// Marks the thread as computing a block, and has it treat denormal numbers as zero: decaying tails end among them,
/// and there the processor is a hundred times slower.
class BlockScope {
public:
    BlockScope()
    {
        tInBlock = true;
        _mm_setcsr(mControl | kFlushToZero | kDenormalsAreZero);
    }
    ~BlockScope()
    {
        _mm_setcsr(mControl);
        tInBlock = false;
    }

private:
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;

    const unsigned mControl = _mm_getcsr();
};

} // namespace

DLooperBay::DLooperBay(std::string_view name) : DBay(name), mLoop(name)
{
    DNode::SetLooper(&mLoop);
    SetLooperBayTree(this);
}

DLooperBay::~DLooperBay()
{
    if (mWatchThread) {
        mWatchThread->Terminate();
        mWatchSignal.Signal();
        mWatchThread.reset();
    }
    ForgetDriver();
    mLoop.StopAndJoin();
    SetLooperBayTree(nullptr);
    DNode::SetLooper(nullptr);
}

void DLooperBay::SetDriver(DDriverBay* driver)
{
    const DScopedLock lock(mStateLock);

    // Handlers must not meet bays that are half set up, so the loop's thread sits this out.
    const bool hadThread = mLoop.ShouldRun();
    if (hadThread)
        StopLoopThread();
    const ScopeGuard resume([&] {
        if (hadThread) {
            mLoop.Run();
            mLoop.SetDrivenExternally(false);
        }
    });

    if (DDriverBay* old = mDriver.exchange(driver))
        old->mInstalledIn = nullptr;
    if (mZeroBuffer)
        ReleaseTree();
    if (driver) {
        driver->mInstalledIn = this;
        SetUpForDriver();
    }
}

void DLooperBay::SetUpForDriver()
{
    const DMessagePtr message = MakeMessage(kMsgEngineSettings);
    CollectSettings(message);

    const auto settings = DEngineSettings::From(message);
    mZeroBuffer = TDSP::TBuffer::Create(settings.maxFrames, settings.sampleRate, "zero");
    mOneBuffer = TDSP::TBuffer::Create(settings.maxFrames, settings.sampleRate, "one");
    mOneBuffer->Fill(1.0f);
    mCrew.SetUpScratch(settings.maxFrames, settings.sampleRate);
    ++mSetupCount;

    SetupTree(message);
    SettleRequests();
    DebugLog("DRIVER BAY INITIALIZED\n");
}

/// For a driver or a looper bay that is being destroyed. The other bays may be going too, so they are left alone.
void DLooperBay::ForgetDriver()
{
    const DScopedLock lock(mStateLock);
    if (mDriverStarted) {
        StopDriver();
        mLoop.SetDrivenExternally(false);
    }
    if (DDriverBay* driver = mDriver.exchange(nullptr))
        driver->mInstalledIn = nullptr;
}

void DLooperBay::AddSettings(const DMessagePtr& settings)
{
    if (const DDriverBay* driver = mDriver)
        DEngineSettings{.maxFrames = driver->FrameCount(),
                        .sampleRate = driver->SampleRate(),
                        .inputLatency = driver->InputLatency(),
                        .outputLatency = driver->OutputLatency()}
            .WriteTo(*settings);
}

void DLooperBay::Release()
{
    mZeroBuffer.reset();
    mOneBuffer.reset();
}

void DLooperBay::Run()
{
    const DScopedLock lock(mStateLock);
    DebugLog("DRIVER BAY RUN\n");
    if (!mDriver)
        return RunMessageLoop();
    if (mHalted)
        StopDriver();

    StopLoopThread();
    ScopeGuard undo([&] { mLoop.SetDrivenExternally(false); });
    // The loop's own thread may have handled messages since the last block.
    NoteNews();
    SettleBeforeAudio();
    GetDriver()->Run();
    undo.Dismiss();

    mDriverStarted = true;
    if (!mWatchThread)
        mWatchThread = std::make_unique<DThread>("audio watch", [this] { WatchDriver(); });
}

void DLooperBay::StopAudio()
{
    if (tInBlock)
        return Halt();

    const DScopedLock lock(mStateLock);
    const bool wasOurs = mDriverStarted || mLoop.ShouldRun(); // Otherwise a mix-down may be emptying the queue.
    if (IsRunning()) {
        StopLoopThread();
        DebugLog("STOPPING AUDIO\n");
    }
    if (mDriver) {
        StopDriver();
        DebugLog("STOPPING DRIVER\n");
    }

    // What stayed in the queue would be overtaken by every later message.
    AudioNoticeOutbox::SendAll();
    try {
        if (wasOurs)
            mLoop.ProcessMessages();
    } catch (const DException& error) {
        DException::Report(error);
    }
    mLoop.SetDrivenExternally(false);
    DebugLog("AUDIO STOPPED\n");
}

void DLooperBay::RunMessageLoop()
{
    const DScopedLock lock(mStateLock);
    StopDriver();
    TakeUpMessages();
}

void DLooperBay::TakeUpMessages()
{
    DebugLog("DRIVER BAY RUN MESSAGE LOOP\n");
    AudioNoticeOutbox::SendAll();
    if (!mLoop.ShouldRun())
        mLoop.Run();
    mLoop.SetDrivenExternally(false);
}

/// The engine's messages go on without a lost device that does not close, as one whose server hangs may never: the
/// takes finish on them, and a save waits for that. The device has stopped taking part in the blocks before its close
/// begins to wait, and the thread that waits is left to end by itself.
void DLooperBay::StopLostDriver()
{
    if (DDriverBay* driver = mDriver) {
        *mLostDriverStopping = true;
        auto stop = std::make_unique<DThread>("lostdevicestop", [driver, stopping = mLostDriverStopping] {
            driver->Stop();
            *stopping = false;
        });
        if (stop->WaitForExit(kLostDriverStopMicroseconds) == DThread::kTimedOut) {
            DebugLog("THE LOST AUDIO DEVICE DID NOT CLOSE IN 1 S, AND THE ENGINE GOES ON WITHOUT IT\n");
            stop->Detach();
        }
    }
    mDriverStarted = false;
    mHalted = false;
}

/// Leaves the loop driven externally. It is live throughout, so that no sender handles its own message meanwhile.
void DLooperBay::StopLoopThread()
{
    mLoop.SetDrivenExternally(true);
    mLoop.Stop(false);
    mLoop.Join(kJoinMicroseconds);
    mLoop.SetDrivenExternally(true); // A join that ran out of time has abandoned the queue.
}

void DLooperBay::StopDriver()
{
    if (DDriverBay* driver = mDriver; driver && !*mLostDriverStopping)
        driver->Stop();
    mDriverStarted = false;
    mHalted = false;
}

/// Stops audio from inside a block. Stopping the driver would wait for this very thread, so that is left to the watch.
void DLooperBay::Halt()
{
    mHalted = true;
    mLoop.SetDrivenExternally(false);
    mWatchSignal.Signal();
}

void DLooperBay::WatchDriver()
{
    while (!DThread::StopRequested()) {
        mWatchSignal.WaitFor(kWatchMicroseconds);
        CheckDriver();
    }
}

void DLooperBay::CheckDriver()
{
    const DScopedLock lock(mStateLock);
    if (mHalted) {
        StopDriver();
    } else if (mDriverStarted && mDriver && GetDriver()->HasLostDevice()) {
        StopLostDriver();
        TakeUpMessages();
        const DException error(
            "The audio device has stopped, and the song with it. Fretgrove takes the device up again as soon as it is "
            "back.");
        DException::Log(error);
        DException::Report(error);
        NotifyObservers(MakeMessage(kMsgAudioDeviceLost));
    }
}

void DLooperBay::ProcessBlock(std::chrono::nanoseconds period)
{
    if (!IsRunning())
        return;
    const BlockScope scope;
    const TDSP::TScratch::Use scratch(mCrew.DealerScratch());
    try {
        RunBlock(period);
    } catch (const DException& error) {
        Halt();
        DException::Log(error);
        DException::Report(error);
        throw;
    } catch (...) {
        Halt();
        DException::Log(DException::FromCurrent());
    }
}

void DLooperBay::RunBlock(std::chrono::nanoseconds period)
{
    const DAudioTurn turn;
    AudioNoticeOutbox::SendWhileTreeIsFree();
    if (mLoop.QueuedMessageCount() > 0 || HasPendingLinks() || mRequestPassDue)
        NoteNews();
    // Live, a message that finds the tree busy is only a block late; a render must have each before its block.
    if (DOfflineRender::IsActive())
        mLoop.ProcessMessages();
    else
        mLoop.ProcessMessagesWhileTreeIsFree(period > period.zero()
                                                 ? std::chrono::steady_clock::now() + period / kMessageShareOfPeriod
                                                 : DLooper::kNoDeadline);
    if (HasPendingLinks())
        ApplyPendingLinks();
    if (mRequestPassDue.exchange(false))
        SettleRequests(&DBay::PropagateDueRequests);
    const DSteadyBlock steady;
    ProcessTree();
}

void DLooperBay::ProcessTree()
{
    ProcessTreeDealing(mCrew);
}

/// The links queued while the loop ran on its own thread, and a walk of the requests, would otherwise fall to the first
/// block: after a song opens, that is every riff's links and a walk of thousands of bays. Nothing runs the tree now.
void DLooperBay::SettleBeforeAudio()
{
    ApplyPendingConnects();
    ApplyPendingDisconnects();
    mRequestPassDue = false;
    SettleRequests();
}

void DLooperBay::ApplyPendingLinks()
{
    // Rather than wait for a thread that is queueing a link, leave them all to the next block.
    if (!LinkLock().TryLock())
        return;
    const ScopeGuard unlock([] { LinkLock().Unlock(); });
    ApplyPendingConnects();
    ApplyPendingDisconnects();
}

/// Requests mostly travel the way that the walk goes: from the later siblings to the earlier, and through a bay's
/// boundary before its children are asked. One that reaches a bay which has been asked already, such as a bay's own
/// request to one of its children, travels on only in another walk. So the tree is walked again only for that.
///
/// In a block only the bays that are due are asked: those whose links changed, that joined the tree, or whose
/// exports were asked for something new. The rest of a song is passed over.
void DLooperBay::SettleRequests(void (DBay::*walkTree)())
{
    for (int walk = 0; walk < kMostRequestWalks; ++walk) {
        ++mRequestWalk;
        mLateRequest = false;
        (this->*walkTree)();
        if (!mLateRequest)
            return;
    }
}

} // namespace marrowfen
