/*
 * Runs a stereo mixer bay inside an engine rig and checks the gain, pan, mute and solo arithmetic,
 * the meters, the transport and the absence of allocations. A source bay feeds each channel,
 * control bays drive gains and pans through ports found by name, and the sum leaves through the
 * rig's output, where a render picks it up. The tests set a value, run or render blocks, and then
 * compare.
 */
#include "engine/DControlBay.h"
#include "engine/DStereoMixerBay.h"
#include "foundation/parameters/DControlFloatNode.h"
#include "support/engine/EngineRig.h"
#include "support/foundation/CountAllocations.h"
#include "support/foundation/MessageRecorder.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

using testing::ElementsAre;

// Four frames make the ramp steps quarters, which floats hold exactly, so ramps can be compared
// for equality.
constexpr int kBlock = 4;

class Mixer : public testing::Test {
protected:
    Mixer() { rig.ConnectOutput("mixer", "MixLeft", "MixRight"); }

    /// A channel fed by a bay of the same name, with `level` on the left and half of it on the right.
    DStereoMixerChannel& AddChannel(const std::string& name, bool stereo, float level)
    {
        auto& source = rig.Add<SignalSourceBay>(name, StereoSignal::Constant(1, level, level / 2), true);
        DStereoMixerChannel& channel = *mixer.GetChannel(mixer.AddChannel(name, stereo));
        rig.Engine().Connect(name, "left", "mixer", stereo ? name + "Left" : name);
        if (stereo)
            DPort::Connect(&source.right, channel.RightInput());
        return channel;
    }

    DControlBay& AddControl(const std::string& port)
    {
        auto& control = rig.Add<DControlBay>(port, 0.0f);
        rig.Engine().Connect(port, "export", "mixer", port);
        // Lets the new connection settle at the parameter's present value, so that a later
        // SetValue ramps from there: a gain at 1 that is set to 2 gives 1, 1.25, 1.5, 1.75, 2.
        rig.RunBlocks();
        return control;
    }

    /// Once any ramp is over.
    std::pair<float, float> Level()
    {
        // A ramp lasts one block, so of these 8 frames the first 4 may still move and the last is
        // at its target.
        const StereoSignal heard = rig.Render(2 * kBlock);
        return {heard.left.back(), heard.right.back()};
    }

    EngineRig rig{kBlock};
    DStereoMixerBay& mixer = rig.Add<DStereoMixerBay>("mixer");
};

TEST_F(Mixer, MixesBlocksShorterThanTheTreeWasSetUpFor)
{
    rig.SetBlockFrames(4 * kBlock);
    rig.SetDeviceFrames(kBlock);
    AddChannel("mono", false, 1);
    AddControl("monoGain").SetValue(2);
    EXPECT_FLOAT_EQ(Level().first, 2 * 0.70710678f);
}

TEST_F(Mixer, AMonoChannelIsPannedAtEqualPower)
{
    AddChannel("mono", false, 1);
    EXPECT_FLOAT_EQ(Level().first, 0.70710678f);
    EXPECT_FLOAT_EQ(Level().second, 0.70710678f);

    DControlBay& pan = AddControl("monoPan");
    AddControl("monoGain").SetValue(2);
    pan.SetValue(0);
    EXPECT_EQ(Level(), std::pair(2.0f, 0.0f));
    pan.SetValue(1);
    EXPECT_NEAR(Level().first, 0, 1e-9);
    EXPECT_EQ(Level().second, 2.0f);
}

TEST_F(Mixer, AStereoChannelIgnoresPanAndFollowsGainsWithinTheBlock)
{
    AddChannel("wide", true, 1);
    AddControl("widePan").SetValue(0);
    EXPECT_EQ(Level(), std::pair(1.0f, 0.5f));

    DControlBay& master = AddControl("mastergain");
    AddControl("wideGain").SetValue(2);
    EXPECT_THAT(rig.Render(5).left, ElementsAre(1, 1.25, 1.5, 1.75, 2));
    master.SetValue(0);
    EXPECT_THAT(rig.Render(5).right, ElementsAre(1, 0.75, 0.5, 0.25, 0));
}

TEST_F(Mixer, MuteSoloAndSoloSafeDecideWhatIsHeard)
{
    // Levels of 1, 2, 4 and 8 give every set of channels its own sum, so one number tells which
    // are heard: 11 is a, b and safe.
    DStereoMixerChannel& a = AddChannel("a", true, 1);
    DStereoMixerChannel& b = AddChannel("b", true, 2);
    AddChannel("c", true, 4);
    AddChannel("safe", true, 8);
    mixer.SetChannelSoloSafe(3, true);
    EXPECT_EQ(Level().first, 15);

    a.SetSolo(true);
    // Soloing twice must count once, as a single SetSolo(false) has to undo it below.
    a.SetSolo(true);
    b.SetSolo(true);
    EXPECT_EQ(Level().first, 11);
    b.SetMute(true);
    EXPECT_EQ(Level().first, 9);

    // Removed while still soloed. Were that solo still counted, ending a's solo would leave only
    // safe's 8, not the 13 of a, c and safe.
    mixer.RemoveChannel("b");
    EXPECT_EQ(Level().first, 9);
    EXPECT_FALSE(rig.Engine().FindNode<SignalSourceBay>("b")->left.IsConnected());
    EXPECT_EQ(mixer.FindPort("bGain", PortDirection::Import), nullptr);
    a.SetSolo(false);
    EXPECT_EQ(Level().first, 13);
}

TEST_F(Mixer, MetersShowPeaksAndZeroWhileMuted)
{
    DControlFloatNode left("left", 0, 10, 0, "Level");
    DControlFloatNode right("right", 0, 10, 0, "Level");
    DStereoMixerChannel& channel = AddChannel("a", true, -0.5f);
    channel.SetMeters(&left, &right);
    AddControl("mastergain").SetValue(2);
    Level();
    // The channel's meters read ahead of the master gain and the mixer's own after it, so the same
    // peak shows as 0.5 here and as 1 there. Peaks are magnitudes: the input is -0.5.
    EXPECT_EQ(std::pair(left.GetValue(), right.GetValue()), std::pair(0.5f, 0.25f));
    EXPECT_EQ(mixer.FindNode<DControlFloatNode>("meterLeft")->GetValue(), 1.0f);

    channel.SetMute(true);
    Level();
    EXPECT_EQ(std::pair(left.GetValue(), right.GetValue()), std::pair(0.0f, 0.0f));
}

TEST_F(Mixer, OverShortBlocksAMeterShowsEachRiseAtOnceAndTheLoudestBlockSinceItChanged)
{
    DControlFloatNode left("left", 0, 10, 0, "Level");
    DControlFloatNode right("right", 0, 10, 0, "Level");
    AddChannel("a", true, 0).SetMeters(&left, &right);
    AddControl("mastergain").SetValue(1);
    auto& source = *rig.Engine().FindNode<SignalSourceBay>("a");
    std::vector<float> loudThenQuiet(kBlock, 0.8f);
    loudThenQuiet.resize(4 * kBlock, 0.2f);
    source.Play(StereoSignal::Mono(loudThenQuiet), true);

    rig.RunBlocks();
    EXPECT_EQ(left.GetValue(), 0.8f);
    // These are the three quiet blocks; one more would start the signal again with its loud one.
    rig.RunBlocks(3);
    EXPECT_EQ(left.GetValue(), 0.8f);

    constexpr int kStretch = DStereoMixerChannel::kMeterFrames / kBlock;
    source.Play(StereoSignal::Constant(1, 0.2f, 0.1f), true);
    rig.RunBlocks(kStretch / 2);
    EXPECT_EQ(std::pair(left.GetValue(), right.GetValue()), std::pair(0.8f, 0.8f));
    // Long enough for the stretch that heard 0.8 to run out and a whole quieter one to follow.
    rig.RunBlocks(2 * kStretch);
    EXPECT_EQ(std::pair(left.GetValue(), right.GetValue()), std::pair(0.2f, 0.1f));

    source.Play(StereoSignal::Constant(1, 0.9f, 0.1f), true);
    rig.RunBlocks();
    EXPECT_EQ(left.GetValue(), 0.9f);
}

// The window's meters fall unless they hear the level again.
TEST_F(Mixer, ItsOwnMetersAreToldASteadyLevelInEachBlock)
{
    AddChannel("a", true, 0.5f);
    AddControl("mastergain").SetValue(1);
    auto* view = rig.App().MakeChild<MessageRecorder>("view");
    mixer.FindNode("meterLeft")->AddObserver(view);
    rig.RunBlocks(4);
    view->Clear();
    rig.RunBlocks(8);
    EXPECT_EQ(view->Count(kMsgValueChanged), 8u);
}

TEST_F(Mixer, TheTransportMovesWithRequestedBlocksEvenEmptyOnes)
{
    DTransportNode& transport = rig.Transport();
    rig.SetAdvancesTransport(false);
    mixer.Watch(&mixer, &transport);
    AddChannel("idle", true, 1);
    rig.Engine().FindNode<SignalSourceBay>("idle")->SetIdle(true);
    rig.RunBlocks();
    EXPECT_EQ(transport.GetSamplePosition(), 0);

    transport.Play();
    EXPECT_EQ(rig.Render(3 * kBlock).Peak(), 0.0f);
    EXPECT_EQ(transport.GetSamplePosition(), 3 * kBlock);
    // The idle source leads to a block without frames, not one of zeros, yet the position moved by
    // 12.
    EXPECT_EQ(static_cast<DAudioPort*>(mixer.Exports().front())->FrameCount(), 0);

    // Without its outputs connected the mixer is asked for nothing, so the transport stays at 12
    // though it still plays.
    rig.Engine().Disconnect("output", "output1");
    rig.Engine().Disconnect("output", "output2");
    rig.RunBlocks();
    EXPECT_EQ(transport.GetSamplePosition(), 3 * kBlock);
}

TEST_F(Mixer, SteadyPlaybackAllocatesNothing)
{
    AddChannel("mono", false, 1);
    AddChannel("wide", true, 1);
    DControlBay& gain = AddControl("wideGain");
    DNode* meterView = rig.App().MakeChild<DNode>("view");
    rig.Input().FindNode("meterLeft")->AddObserver(meterView);
    mixer.FindNode("meterLeft")->AddObserver(meterView);
    rig.Transport().Play();
    rig.RunBlocks(4);

    // Set before the count starts: the call is left out, but the ramp it causes is counted.
    gain.SetValue(3);
    EXPECT_EQ(CountAllocations([&] { rig.RunBlocks(100); }), 0u);
}

} // namespace
} // namespace marrowfen::test
