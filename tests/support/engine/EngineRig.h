#pragma once

#include "engine/DAudioFileDriverBay.h"
#include "engine/DInputBay.h"
#include "engine/DLooperBay.h"
#include "engine/DOutputBay.h"
#include "engine/transport/DTransportNode.h"
#include "foundation/AudioNoticeOutbox.h"
#include "foundation/AudioThreadRules.h"
#include "support/engine/SignalBays.h"
#include "support/foundation/CountAllocations.h"
#include "support/foundation/MessageRecorder.h"

namespace marrowfen::test {

/// The engine without a device or a window, driven block by block on the calling thread.
///
///     EngineRig rig(256);
///     auto& echo = rig.Add<DEchoBay>("echo");
///     rig.ConnectInput("echo", "left", "right");
///     rig.ConnectOutput("echo", "left", "right");
///     const StereoSignal heard = rig.Process(StereoSignal::Sine(44100, 440));
///
/// The tree is the application's: ".app", ".app.lb", and in that "input" and "output". The engine is live from the
/// start, so messages to its nodes, and links, take effect at the next block, as they do with a device.
class EngineRig {
public:
    static constexpr int kDefaultBlockFrames = 512;

    explicit EngineRig(int blockFrames = kDefaultBlockFrames);
    ~EngineRig();

    /// Stands in for the application's main loop. What is sent to it waits until it is pumped.
    DLooper& App() { return mApp; }
    /// Every message that the application itself has been sent and has handled.
    MessageRecorder& AppMessages() { return mApp.received; }
    DLooperBay& Engine() { return mEngine; }
    DInputBay& Input() { return mInput; }
    DOutputBay& Output() { return mOutput; }
    SignalSourceBay& Source() { return mSource; }

    /// ".app.lb.tp": 8 bars at 120 beats a minute. Unless it is stopped, the rig advances it at the end of each block.
    DTransportNode& Transport() { return mTransport; }
    /// Turn this off when a mixer watches the transport, or it moves twice.
    void SetAdvancesTransport(bool advances) { mAdvancesTransport = advances; }

    // Building.

    /// Makes a bay under "lb", which lives as long as the rig.
    template <class T, class... Arguments>
    T& Add(Arguments&&... arguments)
    {
        auto bay = std::make_unique<T>(std::forward<Arguments>(arguments)...);
        T& added = *bay;
        mBays.push_back(std::move(bay));
        mEngine.AddBay(added);
        return added;
    }
    /// Feeds two imports of a bay from the rig's input, or the rig's output from two of its exports. An empty name
    /// leaves that side out.
    void ConnectInput(std::string_view bay, std::string_view left, std::string_view right = {});
    void ConnectOutput(std::string_view bay, std::string_view left, std::string_view right = {});

    /// These set the whole tree up again, as a change of device does.
    void SetBlockFrames(int frames);
    void SetLatency(int inputFrames, int outputFrames);
    /// As a sound server that changes its buffer size while it runs: the device reports these latencies from the next
    /// block on, and the tree is not set up again.
    void ChangeLatencyLive(int inputFrames, int outputFrames);
    /// Runs blocks of that many frames in the tree as it is set up, as a device does that runs at a smaller size than
    /// was asked of it. 0 goes back to the size of the tree.
    void SetDeviceFrames(int frames);
    int BlockFrames() const { return mDriver.BlockFrames(); }

    // Running. The main loop is pumped after every block, unless that is turned off. An error in a block is thrown.

    void SetPumpsApp(bool pumps) { mPumpsApp = pumps; }
    /// Has the rig drive a loop that the program runs on a thread of its own, such as the disk's: it does its work
    /// whenever the main loop is pumped, between blocks as that thread would, and never in the audio thread's turn.
    void DriveBetweenBlocks(DLooper& loop);
    /// While held, a loop that the rig drives is left alone between blocks, as a thread that is busy elsewhere would
    /// leave it.
    void HoldDrivenLoop(DLooper& loop, bool held);
    /// Handles what waits for the main loop, and for the loops driven between blocks, without computing a block.
    void PumpApp();
    /// As a running engine's audio thread handles them, in a turn of its own.
    void PumpEngine()
    {
        const DAudioTurn turn;
        AudioNoticeOutbox::SendWhileTreeIsFree();
        mEngine.GetEngineLoop().ProcessMessages();
    }
    /// Pumps both until neither has anything left.
    void Settle();

    /// What the input delivers from the next block on; after its end, silence.
    void SetInput(StereoSignal signal, bool looped = false) { mSource.Play(std::move(signal), looped); }
    /// Keeps no output, and so allocates nothing of its own.
    void RunBlocks(int count = 1);
    /// RunBlocks, and what the audio thread's turns of them took from the heap and gave back; the main loop's do not
    /// count.
    HeapUse RunBlocksCountingHeapUse(int count = 1);
    /// Runs whole blocks and gives the first `frames` of their output.
    StereoSignal Render(size_t frames);
    /// SetInput, and Render of as many frames.
    StereoSignal Process(const StereoSignal& input);

    /// For conditions that wait on another thread. False when the time runs out. PumpUntil computes no blocks.
    [[nodiscard]] bool RunUntil(const std::function<bool()>& condition);
    [[nodiscard]] bool PumpUntil(const std::function<bool()>& condition);

    // Mixing down, on the mix-down driver's thread, in the steps that the application takes.

    void StartMixdown(DTransportNode& transport, DAudioFile& file, int64_t frameLimit = 0);
    /// Waits for the end and goes back to block by block. Gives kMsgMixdownFinished or kMsgMixdownCancelled, or 0 when
    /// the time runs out.
    int32_t FinishMixdown();
    DAudioFileDriverBay& MixdownDriver() { return mMixdown; }

private:
    struct AppLoop : DLooper {
        AppLoop() : DLooper("app") { SetDrivenExternally(true); }
        void Handle(const DMessagePtr& message) override;

        MessageRecorder received;
    };

    void Reinstall();
    void AdvanceTransport();

    AppLoop mApp;
    DLooperBay mEngine{"lb"};
    DInputBay mInput{"input", 2};
    DOutputBay mOutput{"output", 2};
    SignalSourceBay mSource{"source"};
    CaptureDriverBay mDriver{"driver"};
    DAudioFileDriverBay mMixdown{"wave out"};
    DTransportNode mTransport{"tp", kEngineSampleRate, true, kMaximumBars};
    FunctionBay mClock{"clock", [this] { AdvanceTransport(); }};
    std::vector<std::unique_ptr<DBay>> mBays;
    std::vector<DLooper*> mDrivenLoops;
    std::vector<DLooper*> mHeldLoops;
    size_t mEarlierAppMessages = 0; // Those from before the mix-down in progress.
    bool mAdvancesTransport = true;
    bool mPumpsApp = true;
};

} // namespace marrowfen::test
