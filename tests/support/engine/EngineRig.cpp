/*
 * Runs the engine on the calling thread. The constructor hangs a signal source under the input and
 * two drivers under the output: one that computes a block on request, and a suspended one for
 * mixing down. Running a block lets the driver compute it and then pumps the main loop and the
 * loops driven between blocks, while Settle pumps without computing. A mix-down swaps the output's
 * target to the other driver, and FinishMixdown must follow StartMixdown to swap it back.
 */
#include "support/engine/EngineRig.h"

#include <algorithm>

#include "engine/EngineMessages.h"
#include "foundation/ScopeGuard.h"
#include "support/foundation/WaitUntil.h"

namespace marrowfen::test {

namespace {

constexpr int64_t kBars = 8;

} // namespace

// Functions posted to the loop are run but not recorded, so they do not shift the message
// positions that a mix-down counts from.
void EngineRig::AppLoop::Handle(const DMessagePtr& message)
{
    if (message->What() != kMsgRunFunction)
        received.Handle(message);
    DLooper::Handle(message);
}

EngineRig::EngineRig(int blockFrames)
{
    mApp.AddChild(mEngine);
    mEngine.AddChild(mTransport);
    mTransport.SetLength(kBars);

    mEngine.AddBay(mInput);
    mEngine.AddBay(mOutput);
    mEngine.AddBay(mClock);
    mInput.AddBay(mSource);
    mInput.SetSourceBay(&mSource);
    mOutput.AddBay(mDriver);
    mOutput.SetTargetBay(&mDriver);
    // Suspended before it joins the output, where mDriver is the target until a mix-down starts.
    mMixdown.Suspend();
    mOutput.AddBay(mMixdown);
    // Comes last because it also installs the driver and starts the engine, which needs the tree
    // complete.
    SetBlockFrames(blockFrames);
}

EngineRig::~EngineRig()
{
    mMixdown.Stop();
    mEngine.StopAudio();
    // Audio has stopped by now. The bays go one by one, the latest added first, an order that
    // destroying the vector would not promise.
    while (!mBays.empty())
        mBays.pop_back();
    // What the bays left for the other loops is done at once from here on.
    for (DLooper* loop : mDrivenLoops) {
        // Held loops are emptied too, before each goes back to running by itself.
        loop->ProcessMessages();
        loop->SetDrivenExternally(false);
    }
}

void EngineRig::ConnectInput(std::string_view bay, std::string_view left, std::string_view right)
{
    if (!left.empty())
        mEngine.Connect(mInput.Name(), "input1", bay, left);
    if (!right.empty())
        mEngine.Connect(mInput.Name(), "input2", bay, right);
}

void EngineRig::ConnectOutput(std::string_view bay, std::string_view left, std::string_view right)
{
    if (!left.empty())
        mEngine.Connect(bay, left, mOutput.Name(), "output1");
    if (!right.empty())
        mEngine.Connect(bay, right, mOutput.Name(), "output2");
}

void EngineRig::SetBlockFrames(int frames)
{
    mDriver.settings.maxFrames = frames;
    Reinstall();
}

void EngineRig::SetDeviceFrames(int frames)
{
    mDriver.SetDeviceFrames(frames);
}

// Writes the same two fields as SetLatency but leaves out Reinstall, so the engine keeps running.
void EngineRig::ChangeLatencyLive(int inputFrames, int outputFrames)
{
    mDriver.settings.inputLatency = inputFrames;
    mDriver.settings.outputLatency = outputFrames;
}

void EngineRig::SetLatency(int inputFrames, int outputFrames)
{
    mDriver.settings.inputLatency = inputFrames;
    mDriver.settings.outputLatency = outputFrames;
    Reinstall();
}

// The driver is set only while audio is stopped. Settings written just before are in place when
// the engine starts again.
void EngineRig::Reinstall()
{
    mEngine.StopAudio();
    mEngine.SetDriver(&mDriver);
    mEngine.Run();
}

// Called by mClock as one of the engine's bays, so the transport moves as part of computing a
// block. A stopped one keeps its position.
void EngineRig::AdvanceTransport()
{
    if (mAdvancesTransport && !mTransport.IsStopped())
        mTransport.Advance(BlockFrames());
}

// The rig keeps a bare pointer and still uses it in its destructor, so the loop must outlive the
// rig.
void EngineRig::DriveBetweenBlocks(DLooper& loop)
{
    loop.SetDrivenExternally(true);
    mDrivenLoops.push_back(&loop);
}

void EngineRig::HoldDrivenLoop(DLooper& loop, bool held)
{
    // Removing first keeps at most one entry per loop: holding twice needs only one release, and
    // releasing a loop that is not held changes nothing.
    std::erase(mHeldLoops, &loop);
    if (held)
        mHeldLoops.push_back(&loop);
}

void EngineRig::PumpApp()
{
    // The main loop goes first, so work it hands to a driven loop is done in this same call, while
    // an answer to the main loop waits for the next one.
    mApp.ProcessMessages();
    for (DLooper* loop : mDrivenLoops)
        if (std::ranges::find(mHeldLoops, loop) == mHeldLoops.end())
            loop->ProcessMessages();
}

void EngineRig::Settle()
{
    const auto anyQueued = [this] {
        // A turn keeps the notices that found the tree lock held, as the loader's work may, until a later turn.
        return mEngine.GetEngineLoop().QueuedMessageCount() > 0 || AudioNoticeOutbox::KeptCount() > 0 ||
               std::any_of(mDrivenLoops.begin(), mDrivenLoops.end(),
                           [](const DLooper* loop) { return loop->QueuedMessageCount() > 0; });
    };
    // One turn of each is not enough, since handling a message may queue another: what PumpApp
    // sends to the engine is handled by PumpEngine in the next round.
    do {
        PumpEngine();
        PumpApp();
    } while (anyQueued());
}

void EngineRig::RunBlocks(int count)
{
    for (int block = 0; block < count; ++block) {
        mDriver.ProcessBlock();
        if (mPumpsApp)
            PumpApp();
    }
}

HeapUse EngineRig::RunBlocksCountingHeapUse(int count)
{
    HeapUse use;
    for (int block = 0; block < count; ++block) {
        use += CountHeapUse([this] { mDriver.ProcessBlock(); });
        if (mPumpsApp)
            PumpApp();
    }
    return use;
}

StereoSignal EngineRig::Render(size_t frames)
{
    StereoSignal output;
    mDriver.capture = &output;
    // The driver points at a local, so it must let go of it even when a block throws.
    const ScopeGuard stopCapturing([&] { mDriver.capture = nullptr; });
    // Rounded up to whole blocks: 1000 frames at 512 a block take (1000 + 511) / 512 = 2 blocks.
    // The 24 frames too many are cut off, but the engine has moved past them.
    RunBlocks(static_cast<int>((frames + BlockFrames() - 1) / BlockFrames()));
    return output.Slice(0, frames);
}

StereoSignal EngineRig::Process(const StereoSignal& input)
{
    // The output is as long as the input, so to hear an echo's tail the input must end in silence.
    SetInput(input);
    return Render(input.Frames());
}

bool EngineRig::RunUntil(const std::function<bool()>& condition)
{
    // Looked at before the first block, so a condition that already holds costs none.
    return condition() || WaitUntil([&] {
               RunBlocks();
               return condition();
           });
}

bool EngineRig::PumpUntil(const std::function<bool()>& condition)
{
    return WaitUntil([&] {
        Settle();
        return condition();
    });
}

void EngineRig::StartMixdown(DTransportNode& transport, DAudioFile& file, int64_t frameLimit)
{
    mEngine.StopAudio();
    // Handles what is still waiting before the count is taken, so that older messages fall before
    // it.
    PumpApp();
    mEarlierAppMessages = AppMessages().Count();
    mDriver.Suspend();

    mMixdown.SetAudioFile(&file);
    mMixdown.SetFrameLimit(frameLimit);
    mMixdown.SetTransport(&transport);
    mMixdown.Resume();
    mOutput.SetTargetBay(&mMixdown);
    mEngine.GetEngineLoop().SetDrivenExternally(true);
    // The driver works on its own thread from here on, so file, limit, transport and target must
    // be set before.
    mMixdown.Run();
}

int32_t EngineRig::FinishMixdown()
{
    int32_t outcome = 0;
    const bool ended = WaitUntil([&] {
        PumpApp();
        const std::vector<int32_t> codes = AppMessages().Codes();
        // Starts behind the messages counted in StartMixdown, so the end of an earlier mix-down is
        // not taken for this one: with 5 recorded before, the search begins at index 5.
        for (size_t index = mEarlierAppMessages; index < codes.size(); ++index)
            if (codes[index] == kMsgMixdownFinished || codes[index] == kMsgMixdownCancelled)
                outcome = codes[index];
        return outcome != 0;
    });

    // Also done when the time ran out. The driver must stop before its file is taken away, and the
    // block driver must be the target again before the engine runs.
    mMixdown.Stop();
    mMixdown.Suspend();
    mMixdown.SetAudioFile(nullptr);
    mDriver.Resume();
    mOutput.SetTargetBay(&mDriver);
    mEngine.Run();
    return ended ? outcome : 0;
}

} // namespace marrowfen::test
