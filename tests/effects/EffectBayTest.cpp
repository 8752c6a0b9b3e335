// The life of an effect: its switch, its DSP objects, its tail and what it saves.

#include "dsp/TBuffer.h"
#include "engine/DControlBay.h"
#include "support/effects/EffectRig.h"
#include "support/foundation/CountAllocations.h"
#include "support/foundation/WaitUntil.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <utility>

namespace marrowfen::test {
namespace {

constexpr int kBlock = EngineRig::kDefaultBlockFrames;

/// Puts out its "level", whatever comes in, and counts what is asked of it.
struct ProbeEffect : DEffectBay {
    ProbeEffect() : DEffectBay("probe")
    {
        AddChannel("left");
        AddChannel("right");
        AddFloatParameter("level", 0.0f, 2.0f, 1.0f, kUnitsPlain);
    }

    void CreateDSP(unsigned maxFrames, float, const DMessagePtr&) override
    {
        ++created;
        frames = maxFrames;
    }
    void DeleteDSP() override { ++deleted; }
    using DEffectBay::DSPBuild;
    using DEffectBay::DSPLock;
    using DEffectBay::FindApplication;
    using DEffectBay::MakeMainThreadBuild;
    void ResetDSP() override
    {
        ++resets;
        if (duringReset)
            duringReset();
    }
    void SetBlockSize(unsigned length) override { frames = length; }
    int64_t TailFrames() const override { return tail; }
    void EffectProcess(const DEffectBlock& block) override
    {
        EXPECT_EQ(created, deleted + 1);
        EXPECT_EQ(frames, block.frames);
        ramped = block.controlsChanged;
        for (unsigned channel = 0; channel < kEffectChannels; ++channel)
            block.outputs[channel]->Copy(*block.controls[0]);
    }

    int created = 0;
    int deleted = 0;
    int resets = 0;
    unsigned frames = 0;
    int64_t tail = 0;
    bool ramped = false;
    std::function<void()> duringReset;
};

class EffectBay : public testing::Test {
protected:
    EffectBay() { rig.SetInput(StereoSignal::Constant(kBlock, 0.25f, 0.25f), true); }

    bool NextBlockIsProcessed() { return rig.Render(kBlock).left[0] == 1.0f; }
    DAudioPort& Export() { return *static_cast<DAudioPort*>(probe.Exports()[0]); }
    void CutInput()
    {
        for (DPort* port : probe.Imports())
            DPort::Disconnect(port);
    }
    /// Whether `block` returns while another thread, as the main thread does for its work on the effect, holds the
    /// effect's DSP lock.
    bool ReturnsWhileTheMainThreadHoldsTheLock(const std::function<void()>& block)
    {
        std::atomic<bool> held = false;
        std::atomic<bool> returned = false;
        bool returnedWhileHeld = false;
        std::thread mainThread([&] {
            const DScopedLock lock(probe.DSPLock());
            held = true;
            returnedWhileHeld = WaitUntil([&] { return returned.load(); }, 5000);
        });
        EXPECT_TRUE(WaitUntil([&] { return held.load(); }));
        block();
        returned = true;
        mainThread.join();
        return returnedWhileHeld;
    }

    EffectRig rig{std::make_unique<ProbeEffect>()};
    ProbeEffect& probe = static_cast<ProbeEffect&>(rig.Effect());
};

TEST_F(EffectBay, LeavesMakingAndFreeingToTheMainThreadAndPassesAudioMeanwhile)
{
    rig.SetPumpsApp(false);
    probe.SetBypass(false);
    EXPECT_EQ(rig.Render(3 * kBlock).left.back(), 0.25f);
    EXPECT_EQ(Export().Buffer(), static_cast<DAudioPort*>(probe.Imports()[0])->ReadBuffer());
    EXPECT_EQ(probe.created, 0);
    rig.PumpApp();
    EXPECT_TRUE(NextBlockIsProcessed());

    probe.BypassNode().SetValue(kSwitchOff);
    EXPECT_FALSE(NextBlockIsProcessed());
    rig.PumpApp();
    rig.RunBlocks(5);
    EXPECT_EQ(probe.deleted, 0);
    rig.PumpApp();
    EXPECT_EQ(probe.deleted, 1);
    EXPECT_FALSE(probe.IsAllocated());
}

// A pitch shaper takes more than a tenth of a millisecond to build, which a block that waits for the effect's lock
// would lose.
TEST_F(EffectBay, BuildsWithoutItsLockPutsInPlaceUnderItAndNeverIntoDSPObjectsMadeSince)
{
    rig.SwitchOn();
    ASSERT_TRUE(probe.IsAllocated());
    const auto heldElsewhere = [&] {
        bool taken = false;
        std::thread other([&] {
            taken = probe.DSPLock().TryLock();
            if (taken)
                probe.DSPLock().Unlock();
        });
        other.join();
        return !taken;
    };

    int plans = 0;
    int builds = 0;
    int installs = 0;
    bool heldWhilePlanning = false;
    bool heldWhileBuilding = true;
    bool heldWhileInstalling = false;
    bool remakeWhileBuilding = true;
    const DMessagePtr job = probe.MakeMainThreadBuild([&]() -> ProbeEffect::DSPBuild {
        ++plans;
        heldWhilePlanning = heldElsewhere();
        if (installs > 0)
            return nullptr;
        return [&] {
            ++builds;
            heldWhileBuilding = heldElsewhere();
            // As a change of device does: what this build makes belongs to DSP objects that are gone.
            if (std::exchange(remakeWhileBuilding, false)) {
                probe.StopDSP();
                probe.StartDSP();
            }
            return [&] {
                ++installs;
                heldWhileInstalling = heldElsewhere();
            };
        };
    });
    probe.SendMessage(probe.FindApplication(), job);
    rig.PumpApp();
    EXPECT_EQ(probe.created, 2);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(installs, 0);

    // Once in place, the plan is asked whether there is more to build.
    probe.SendMessage(probe.FindApplication(), job);
    rig.PumpApp();
    EXPECT_EQ(plans, 3);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(installs, 1);
    EXPECT_TRUE(heldWhilePlanning);
    EXPECT_FALSE(heldWhileBuilding);
    EXPECT_TRUE(heldWhileInstalling);
}

TEST_F(EffectBay, ASuspendedEffectIsClearedOnTheMainThreadAndItsStartFindsNothingToDo)
{
    probe.SetBypass(false);
    rig.RunBlocks(2);
    ASSERT_TRUE(NextBlockIsProcessed());
    const int resets = probe.resets;

    // While it plays, nothing clears it behind its back; a start does.
    probe.ClearWhileIdle();
    rig.PumpApp();
    EXPECT_EQ(probe.resets, resets);
    probe.Reset();
    EXPECT_EQ(probe.resets, resets + 1);
    ASSERT_TRUE(NextBlockIsProcessed());

    rig.SetPumpsApp(false);
    probe.Suspend();
    probe.ClearWhileIdle();
    EXPECT_EQ(probe.resets, resets + 1);
    rig.PumpApp();
    EXPECT_EQ(probe.resets, resets + 2);
    probe.Resume();
    probe.Reset();
    EXPECT_EQ(probe.resets, resets + 2);

    // Resumed before the main thread came to it, it is left to its start.
    ASSERT_TRUE(NextBlockIsProcessed());
    probe.Suspend();
    probe.ClearWhileIdle();
    probe.Resume();
    rig.PumpApp();
    EXPECT_EQ(probe.resets, resets + 2);
    probe.Reset();
    EXPECT_EQ(probe.resets, resets + 3);
}

// The main thread clears an idle effect under its DSP lock, and a reverb's clear takes more than a millisecond: a riff
// that started meanwhile waited for it.
TEST_F(EffectBay, AnIdleEffectWaitsForNoWorkOfTheMainThreadAndComesInOnceItIsDone)
{
    for (const bool sounding : {false, true}) {
        SCOPED_TRACE(sounding);
        probe.SetBypass(false);
        rig.RunBlocks(2);
        CutInput();
        rig.RunBlocks(2);
        if (sounding)
            ConnectStereo(rig.Input(), probe);

        float played = 0.0f;
        EXPECT_TRUE(ReturnsWhileTheMainThreadHoldsTheLock([&] { played = rig.Render(kBlock).left[0]; }));
        if (sounding) {
            EXPECT_EQ(played, 0.25f);
            EXPECT_TRUE(NextBlockIsProcessed());
        } else {
            EXPECT_EQ(Export().FrameCount(), 0);
        }
    }
}

// The main thread clears the effects of a riff that has been left; one that starts again meanwhile waited for the clear
// in hand.
TEST_F(EffectBay, AnEffectThatTheMainThreadIsClearingPlaysItsInputAsItIsMeanwhile)
{
    probe.SetBypass(false);
    rig.RunBlocks(2);
    rig.SetPumpsApp(false);
    std::atomic<bool> clearing = false;
    std::atomic<bool> blockRan = false;
    probe.duringReset = [&] {
        clearing = true;
        (void)WaitUntil([&] { return blockRan.load(); }, 5000);
    };
    probe.Suspend();
    probe.ClearWhileSuspended();
    std::thread mainThread([&] { rig.PumpApp(); });
    ASSERT_TRUE(WaitUntil([&] { return clearing.load(); }));

    probe.Resume();
    const float played = rig.Render(kBlock).left[0];
    blockRan = true;
    mainThread.join();
    probe.duringReset = nullptr;
    EXPECT_EQ(played, 0.25f);
    EXPECT_TRUE(NextBlockIsProcessed());
}

// A riff that starts has each of its two hundred effects reset itself, on the thread that runs it: one after another,
// they took a quarter of a block at 128 frames.
TEST_F(EffectBay, ResetsItselfForAStartInItsNextBlockUnlessItIsIdleAndTheMainThreadIsAtWorkOnIt)
{
    probe.SetBypass(false);
    rig.RunBlocks(2);
    const int resets = probe.resets;
    probe.ResetBeforeNextBlock();
    EXPECT_EQ(probe.resets, resets);
    rig.RunBlocks();
    EXPECT_EQ(probe.resets, resets + 1);

    CutInput();
    rig.RunBlocks(2);
    probe.ResetBeforeNextBlock();
    EXPECT_TRUE(ReturnsWhileTheMainThreadHoldsTheLock([&] { rig.RunBlocks(); }));
    EXPECT_EQ(probe.resets, resets + 1);
}

// A device that starts, or changes its block size, sets the effects up again with new DSP objects: their first Reset,
// on the audio thread, has nothing to do.
TEST_F(EffectBay, IsClearOnceTheEngineHasSetItUpAgain)
{
    probe.SetBypass(false);
    rig.RunBlocks(2);
    ASSERT_TRUE(NextBlockIsProcessed());
    ASSERT_FALSE(probe.IsCleared());

    rig.SetBlockFrames(kBlock / 2);
    EXPECT_EQ(probe.created, 2);
    EXPECT_TRUE(probe.IsCleared());
    const int resets = probe.resets;
    probe.Reset();
    EXPECT_EQ(probe.resets, resets);
}

TEST_F(EffectBay, EndsUpWhereItsSwitchStandsAfterAnyOrderOfEvents)
{
    constexpr int kEvents = 7;
    constexpr int kOrders = 3 * 3 * 3 * 3 * 3 * 3 * 3;
    rig.SetPumpsApp(false);
    for (int order = 0; order < kOrders; ++order) {
        for (int event = 0, digits = order; event < kEvents; ++event, digits /= 3) {
            if (digits % 3 == 0)
                probe.SetBypass(probe.IsSwitchedOn());
            else if (digits % 3 == 1)
                rig.RunBlocks();
            else
                rig.PumpApp();
        }
        rig.RunBlocks(2);
        rig.PumpApp();
        ASSERT_EQ(NextBlockIsProcessed(), probe.IsSwitchedOn()) << order;
        ASSERT_EQ(probe.created - probe.deleted, probe.IsSwitchedOn() ? 1 : 0) << order;
    }
}

TEST_F(EffectBay, CanBeSwitchedWhileAnotherThreadRunsTheBlocks)
{
    rig.SetPumpsApp(false);
    std::atomic<int> blocks = 0;
    std::thread audio([&] {
        for (; blocks < 5000; ++blocks)
            rig.RunBlocks();
    });
    for (int seen = 0; seen < 5000; seen = blocks) {
        probe.SetBypass(seen % 7 < 3);
        rig.PumpApp();
    }
    audio.join();
    rig.SwitchOn();
    EXPECT_TRUE(NextBlockIsProcessed());
}

TEST_F(EffectBay, StartsAndStopsWithoutBlocksWhenNoneWillCome)
{
    rig.SwitchOn();
    probe.Suspend();
    probe.SetBypass(true);
    rig.Settle();
    EXPECT_EQ(probe.deleted, 1);

    rig.Engine().StopAudio();
    probe.SetBypass(false);
    EXPECT_FALSE(probe.IsBypassed());
    probe.SetBypass(true);
    EXPECT_EQ(probe.deleted, 2);
}

TEST_F(EffectBay, StartsOnJoiningTheEngineIfItWasSwitchedOnOutsideAndMayDieBeforeThat)
{
    ProbeEffect survivor;
    auto doomed = std::make_unique<ProbeEffect>();
    for (ProbeEffect* effect : {&survivor, doomed.get()}) {
        effect->SetBypass(false);
        EXPECT_FALSE(effect->IsAllocated());
        rig.Engine().AddBay(effect);
    }
    doomed.reset();
    rig.Settle();
    EXPECT_EQ(survivor.created, 1);
    EXPECT_FALSE(survivor.IsBypassed());
}

TEST_F(EffectBay, FollowsAChangeOfDeviceAndOfBlockLength)
{
    rig.SwitchOn();
    rig.SetBlockFrames(2048);
    EXPECT_TRUE(NextBlockIsProcessed());
    EXPECT_EQ(probe.created, 2);

    static const std::atomic<int> kAskedFrames = 100;
    Export().Request(DBlockFrames(kAskedFrames));
    probe.PropagateRequestTree();
    probe.tail = 1000;
    rig.RunBlocks();
    EXPECT_EQ(probe.frames, 100u);
}

TEST_F(EffectBay, FadesItsTailAndThenReportsNoSignal)
{
    probe.tail = 4 * kBlock;
    rig.SwitchOn();
    rig.RunBlocks();
    CutInput();
    const StereoSignal tail = rig.Render(4 * kBlock);
    for (int frame = 0; frame < 4 * kBlock; frame += 100)
        EXPECT_NEAR(tail.right[frame], 1.0f - frame / (4.0f * kBlock), 1e-3f);
    rig.RunBlocks();
    EXPECT_EQ(Export().FrameCount(), 0);
}

TEST_F(EffectBay, EndsATailWhoseLengthDropsToZero)
{
    probe.tail = 100 * kBlock;
    rig.SwitchOn();
    rig.RunBlocks();
    CutInput();
    rig.RunBlocks();
    probe.tail = 0;
    rig.RunBlocks();
    EXPECT_EQ(Export().FrameCount(), 0);
}

TEST_F(EffectBay, HandsOnAControlThatMovedAsARamp)
{
    rig.SwitchOn();
    rig.RunBlocks();
    EXPECT_FALSE(probe.ramped);
    rig.Set({{"level.level", "2"}});
    EXPECT_NEAR(rig.Render(kBlock).left[kBlock / 2], 1.5f, 0.01f);
    EXPECT_TRUE(probe.ramped);
    EXPECT_EQ(rig.Render(kBlock).left[0], 2.0f);

    // The ramp is scratch of the thread that runs the block.
    rig.Set({{"level.level", "1"}});
    EXPECT_EQ(CountAllocations([&] { rig.RunBlocks(); }), 0u);
    EXPECT_TRUE(probe.ramped);
}

TEST_F(EffectBay, SavesItsParametersFromTheMomentItIsSwitchedOn)
{
    const DMessagePtr off = MakeMessage();
    probe.WriteMeta(off);
    EXPECT_EQ(off->Items().size(), 1u);
    EXPECT_EQ(off->StringOr(".app.lb.probe.bypass"), "off");

    probe.SetBypass(false);
    const DMessagePtr starting = MakeMessage();
    probe.WriteMeta(starting);
    EXPECT_EQ(starting->StringOr(".app.lb.probe.bypass"), "on");
    EXPECT_EQ(starting->FindFloat(".app.lb.probe.level.level"), 1.0f);
}

} // namespace
} // namespace marrowfen::test
