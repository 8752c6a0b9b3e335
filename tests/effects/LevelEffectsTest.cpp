// The effects that change a level: dynamics, panner, crossfade and automation gain.

#include "effects/DAutomationGainBay.h"
#include "effects/DStereoCrossfadeBay.h"
#include "support/dsp/Signals.h"
#include "support/effects/EffectRig.h"

#include <gtest/gtest.h>

namespace marrowfen::test {
namespace {

// Checks each effect against gains worked out from its settings, mostly by feeding a constant
// signal and reading the last sample, when the gain has settled. The dynamics effects are also
// read through their meter value, and clicks are looked for as the largest step between
// neighbouring samples. Within a test one rig usually serves several steps and keeps its state
// between them, so their order matters.
constexpr size_t kSecond = 44100;
// A quarter note at 120 beats a minute, 22050 frames. Nothing here sets a tempo, so the automation
// tests rely on the transport starting at that one.
constexpr size_t kBeat = kSecond / 2;

StereoSignal Ones(size_t frames)
{
    return StereoSignal::Constant(frames, 1.0f, 1.0f);
}

// Compares the signal with itself moved by one sample: 0, 0.5, 0.4 gives 0.5. The signal must not
// be empty, as size() - 1 would wrap round.
float LargestStep(std::span<const float> signal)
{
    return LargestDifference(signal.first(signal.size() - 1), signal.subspan(1));
}

TEST(Compressor, ReducesByItsRatioAndShowsItOnTheMeter)
{
    // The channels' sum is at full scale, 20 dB over the threshold, and half the loss is made up.
    EffectRig rig("Compressor", {{"threshold", "20"}});
    // Of the 20 dB over the threshold, a ratio of 4 leaves 20 / 4 = 5 and loses 15; a ratio of 2
    // loses 10.
    for (const auto& [ratio, lossDb] : {std::pair{"4", 15.0f}, {"2", 10.0f}}) {
        rig.Set({{"ratio", ratio}});
        const StereoSignal heard = rig.Process(StereoSignal::Constant(100 * 512, 0.5f, 0.5f));
        EXPECT_NEAR(heard.left.back(), 0.5f * TDSP::DecibelsToGain(-lossDb / 2), 0.005f);
        // The meter shows the whole loss, without the make-up gain: 15 dB reads 1 - 0.178 = 0.822,
        // while the sound itself is only 7.5 dB down.
        EXPECT_NEAR(rig.ValueOf("meter"), 1.0f - TDSP::DecibelsToGain(-lossDb), 0.005f);
    }
    rig.Effect().SetBypass(true);
    rig.RunBlocks(2);
    EXPECT_EQ(rig.ValueOf("meter"), 0.0f);
}

TEST(Compressor, ReleasesMoreSlowlyInProgramModeWhichOldSettingsSwitchOff)
{
    // Returns the reduction still showing half a second after the loud passage, so a slower
    // release gives a larger number.
    const auto reductionAfterLoudPassage = [](EffectRig& rig) {
        rig.Process(StereoSignal::Constant(3 * kSecond, 0.5f, 0.5f));
        rig.Render(kSecond / 2);
        return rig.ValueOf("meter");
    };
    EffectRig rig("Compressor", {{"program", "on"}});
    EXPECT_GT(reductionAfterLoudPassage(rig), 0.05f);
    // An empty message stands for settings that do not mention program mode, and reading it must
    // turn the mode off.
    rig.Effect().ReadMeta(MakeMessage());
    EXPECT_LT(reductionAfterLoudPassage(rig), 0.02f);
}

TEST(Limiter, LeavesQuietSoundAloneAndLetsNothingOver)
{
    EffectRig rig("Limiter", {});
    const StereoSignal quiet = StereoSignal::Noise(4096, 0.1f);
    EXPECT_LT(LargestDifference(rig.Process(quiet).right, quiet.right), 1e-6f);
    EXPECT_LE(rig.Process(StereoSignal::Noise(4096, 8.0f)).Peak(), 1.0f);
    EXPECT_GT(rig.ValueOf("meter"), 0.5f);
}

TEST(Panner, LowersOnlyTheFarSideAndMovesWithoutSteps)
{
    const std::tuple<const char*, float, float> cases[] = {
        {"0", 1.0f, 0.99987f}, {"-1", 1.0f, 0.0f}, {"1", 0.0f, 1.0f}, {"0.5", 0.7127f, 1.0f}};
    EffectRig rig("Panner", {});
    // One rig takes all the cases, so each pan is reached from the one before. A jump from -1 to 1
    // would show as a step of about 1 on the right.
    for (const auto& [pan, left, right] : cases) {
        rig.Set({{"pan.pan", pan}});
        const StereoSignal heard = rig.Process(Ones(1024));
        EXPECT_NEAR(heard.left.back(), left, 2e-5f) << pan;
        EXPECT_NEAR(heard.right.back(), right, 2e-5f) << pan;
        EXPECT_LT(LargestStep(heard.right), 0.04f) << pan;
    }
}

TEST(Crossfade, MixesAtEqualPowerAndTakesAnIdleSourceForSilence)
{
    EngineRig rig;
    auto& fade = rig.Add<DStereoCrossfadeBay>("fade");
    auto& wet = rig.Add<SignalSourceBay>("wet", StereoSignal::Constant(512, 0.1f, 0.2f), true);
    rig.ConnectInput("fade", "LeftA", "RightA");
    rig.Engine().Connect("wet", "left", "fade", "LeftB");
    rig.Engine().Connect("wet", "right", "fade", "RightB");
    rig.ConnectOutput("fade", "Left", "Right");
    const StereoSignal dry = StereoSignal::Constant(512, 0.5f, -0.5f);
    // Before the fade is moved, A must pass unchanged to the last bit although B is playing.
    EXPECT_EQ(rig.Process(dry), dry);

    fade.FadeNode().SetValue(0.5f);
    const StereoSignal even = rig.Process(dry);
    // Halfway, each source has a gain of 0.7071, the square root of one half: left is (0.5 + 0.1)
    // * 0.7071, right (-0.5 + 0.2) * 0.7071.
    EXPECT_NEAR(even.left.back(), 0.6f * 0.7071f, 1e-4f);
    EXPECT_NEAR(even.right.back(), -0.3f * 0.7071f, 1e-4f);
    wet.SetIdle(true);
    // The idle source's 0.1 drops out, and the other is not raised to fill its place.
    EXPECT_NEAR(rig.Process(dry).left.back(), 0.5f * 0.7071f, 1e-4f);
}

class AutomationGain : public testing::Test {
protected:
    /// One value for each half beat from the start.
    void Draw(std::initializer_list<float> values)
    {
        DControlAutoFloatNode& node = static_cast<DAutomationGainBay&>(rig.Effect()).AutomationNode();
        const DMessagePtr points = MakeMessage();
        int64_t tick = 0;
        // std::exchange hands over the current tick and moves it on by half a quarter note, so the
        // keys run 0, half a beat, one beat.
        for (const float value : values)
            points->SetFloat(node.Path() + "." + std::to_string(std::exchange(tick, tick + kTicksPerQuarterNote / 2)),
                             value);
        node.ReadState(points);
    }

    // Rewinding first makes an index into the result a frame of the song, and an input of ones
    // makes the result the gain itself.
    Signal PlayFromStart(size_t frames)
    {
        rig.Transport().SetSamplePosition(0);
        rig.Transport().Play();
        return rig.Process(Ones(frames)).right;
    }

    EffectRig rig{"AutoGain", {}, 128};
};

TEST_F(AutomationGain, PlaysTheSquaresOfItsPointsOnTimeAndWithoutClicks)
{
    Draw({0.5f, 1.0f, 0.0f, 0.0f, 1.0f});
    const Signal gain = PlayFromStart(3 * kBeat);
    EXPECT_NEAR(gain[0], 0.25f, 1e-4f);
    // The first point holds right up to the second, at frame 11025, instead of sloping towards it.
    EXPECT_NEAR(gain[kBeat / 2 - 1], 0.25f, 1e-4f);
    EXPECT_GT(gain[kBeat / 2 + 10], 0.3f);
    EXPECT_EQ(gain[kBeat - 200], 1.0f);
    // From 1000 frames after the third point, which leaves time for the fall, to just before the
    // fifth at frame 44100.
    EXPECT_EQ(Peak(std::span(gain).subspan(kBeat + 1000, kBeat - 1001)), 0.0f);
    EXPECT_LT(LargestStep(gain), 0.02f);
}

TEST_F(AutomationGain, KeepsItsEnvelopeOverAChangeOfDeviceButNotWhenSwitchedOff)
{
    Draw({0.5f});
    // The points are drawn before the block size changes and not again, so the 0.25 shows that
    // they were kept.
    rig.SetBlockFrames(1024);
    EXPECT_EQ(PlayFromStart(1024).back(), 0.25f);

    rig.Effect().SetBypass(true);
    rig.RunBlocks(2);
    rig.SwitchOn();
    // With the envelope gone, the effect passes its input at full level.
    EXPECT_EQ(PlayFromStart(1024).back(), 1.0f);
}

} // namespace
} // namespace marrowfen::test
