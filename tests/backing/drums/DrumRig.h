#pragma once

#include "backing/drums/DDrumLoader.h"
#include "backing/drums/DDrummerBay.h"
#include "foundation/parameters/DControlFloatNode.h"
#include "support/backing/DrumSessions.h"
#include "support/engine/EngineRig.h"
#include "support/foundation/CountAllocations.h"
#include "support/foundation/WaitUntil.h"

#include <gmock/gmock.h>

namespace marrowfen::test {

using Levels = std::vector<int>;

/// The engine with a running drum loader, as the application has them.
class DrumRig : public EngineRig {
public:
    explicit DrumRig(int blockFrames = 256) : EngineRig(blockFrames)
    {
        App().AddChild(loader);
        loader.Run();
    }

    /// Switched on, and without random fills.
    DDrummerBay& AddDrumMachine(std::string_view name = "drumbay")
    {
        auto& bay = Add<DDrummerBay>(name);
        bay.GetDrummer()->Watch(bay.GetDrummer(), &Transport());
        ConnectOutput(name, "outputLeft", "outputRight");
        bay.GetDrummer()->SetPower(true);
        Set(bay, "drummer.Variation", 0);
        return bay;
    }

    static void Set(DNode& node, std::string_view path, float value)
    {
        node.FindNode<DControlFloatNode>(path)->SetValue(value);
    }

    /// Until the engine and the loader have nothing more for each other. No time passes on the transport.
    void FinishLoading()
    {
        // The loader counts what it has been given by the time it reaches the marker: a job that it ran before may
        // have queued another, which may already be running when this thread looks.
        size_t queuedOnLoader = 0;
        do {
            Settle();
            const auto done = std::make_shared<std::atomic<bool>>(false);
            const auto queued = std::make_shared<std::atomic<size_t>>(0);
            loader.Post([this, done, queued] {
                *queued = loader.QueuedMessageCount();
                *done = true;
            });
            ASSERT_TRUE(PumpUntil([&] { return done->load(); }));
            queuedOnLoader = *queued;
        } while (Engine().GetEngineLoop().QueuedMessageCount() + loader.QueuedMessageCount() + queuedOnLoader > 0);
        Settle();
    }

    /// Nothing is left for the loader to do, nor for the engine to take from it.
    bool HandedOver()
    {
        return !loader.IsLoading() && loader.QueuedMessageCount() == 0 &&
               Engine().GetEngineLoop().QueuedMessageCount() == 0 && AudioNoticeOutbox::KeptCount() == 0;
    }

    /// What the audio thread's turns take from the heap and give back to it, from a change made on this thread until
    /// the loader and the engine are done with it. The main loop waits meanwhile, as a busy window's would.
    HeapUse AudioThreadHeapUseOf(const std::function<void()>& change)
    {
        // A job may be running on the loader, and queue the next only when it ends.
        constexpr int kQuietTurns = 20;
        SetPumpsApp(false);
        change();
        HeapUse use;
        int quietTurns = 0;
        EXPECT_TRUE(WaitUntil([&] {
            use += CountHeapUse([this] { RunBlocks(); });
            quietTurns = HandedOver() ? quietTurns + 1 : 0;
            return quietTurns == kQuietTurns;
        }));
        SetPumpsApp(true);
        return use;
    }

    double FramesPerBeat() { return kEngineSampleRate * 60000.0 / static_cast<double>(Transport().GetTempo()); }

    /// Plays from the start, and stops half a beat before the beat after these.
    std::vector<Pulse> PlayPulses(double beats)
    {
        FinishLoading();
        Transport().SetTickPosition(0);
        Transport().Play();
        const StereoSignal heard = Render(static_cast<size_t>((beats - 0.5) * FramesPerBeat()));
        Transport().Stop();
        RunBlocks(2);
        return FindPulses(heard.left);
    }

    /// The level of the pulse on each beat, or 0.
    Levels PlayLevels(int quarterNotes, int beatsPerQuarter = 1)
    {
        Levels levels(quarterNotes * beatsPerQuarter);
        for (const Pulse& pulse : PlayPulses(quarterNotes + 0.4))
            levels.at(std::lround(pulse.frame * beatsPerQuarter / FramesPerBeat())) += pulse.level;
        return levels;
    }

    DDrumLoader loader;
};

} // namespace marrowfen::test
