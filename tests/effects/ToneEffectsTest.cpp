// The effects that change a tone: equaliser, distortion, wah and modulator.

#include "foundation/AudioThreadRules.h"
#include "support/dsp/Signals.h"
#include "support/effects/EffectRig.h"
#include "support/foundation/CountAllocations.h"
#include "support/foundation/MessageRecorder.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace marrowfen::test {
namespace {

// Measures what each tone effect does to a steady sine, to noise or to a constant, mostly as a
// gain in dB at one frequency. An EffectRig holds the effect under test; settings given with Set
// add to those already made, so later steps of a test build on earlier ones. The tests that count
// allocations run the main thread's work by hand, to separate what the audio thread does from what
// waits for PumpApp. MessageRecorder takes the window's place where an effect reports its steps or
// its sweep.
constexpr size_t kSecond = 44100;

TEST(Equaliser, PutsEachBandWhereItBelongs)
{
    // At its frequency a cut has the gain 1 / (2 sinh(1 / 2Q)), and a shelf half its own.
    const std::tuple<EffectSettings, double, float> cases[] = {
        {{{"LowCutFreq", "300"}}, 300, -2.5f},
        {{{"LowShelfGain", "12"}, {"LowShelfFreq", "35"}}, 70, 6.0f},
        {{{"PeakFreq", "1600"}, {"PeakGain", "-18"}}, 1600, -18.0f},
        {{{"HighShelfFreq", "10000"}, {"HighShelfGain", "-10"}}, 3000, -5.0f},
        {{{"HighCutFreq", "8000"}}, 8000, -5.42f},
    };
    // The cuts' gains of -2.5 and -5.42 dB follow from a Q of 0.8 and 0.6. The shelves are
    // measured where half their gain falls, away from the setting: at 70 Hz for 35, and at 3000 Hz
    // for 10000.
    for (const auto& [settings, hertz, gainDb] : cases)
        EXPECT_NEAR(EffectRig("Eq", settings).GainDbAt(hertz), gainDb, 0.1f) << settings[0].first;
}

TEST(Equaliser, TakesAnUnknownChoiceForOff)
{
    // Settings apply in order, so the valid 300 is replaced by 301, which is no choice. The peak
    // has a gain but no frequency and stays off too, which is why the noise must come back bit for
    // bit.
    EffectRig rig("Eq", {{"PeakGain", "12"}, {"LowCutFreq", "300"}, {"LowCutFreq", "301"}});
    const StereoSignal noise = StereoSignal::Noise(2048);
    EXPECT_EQ(rig.Process(noise), noise);
}

TEST(Distortion, AddsItsBandsUpToTheInputAndRollsOffOnlyAboveTheLowBand)
{
    EffectRig rig("Overdrive", {});
    const StereoSignal noise = StereoSignal::Noise(4096);
    // With no band distorting, the bands only have to add up to the input within rounding.
    EXPECT_LT(LargestDifference(rig.Process(noise).right, noise.right), 1e-6f);

    rig.Set({{"LowDistortionOn", "on"}});
    EXPECT_NEAR(rig.GainDbAt(12000), 0.0f, 0.1f);
    // The low band stays on from the step before. The treble was still level with it alone, so the
    // loss at 12 kHz comes with the mid band.
    rig.Set({{"MidDistortionOn", "on"}});
    EXPECT_LT(rig.GainDbAt(12000), -12.0f);
}

TEST(Distortion, GivesEachBandItsOwnCrossoverLevelAndCompressor)
{
    // With the other two bands silent only the low band is heard, so the gain at 600 Hz shows
    // where its crossover lies: well down at 200, and more than 20 dB higher at 600.
    EffectRig rig("Overdrive", {{"MidLevel.MidLevel", "0"}, {"HighLevel.HighLevel", "0"}, {"LowCrossoverFreq", "200"}});
    const float beyondCrossover = rig.GainDbAt(600);
    rig.Set({{"LowCrossoverFreq", "600"}});
    EXPECT_GT(rig.GainDbAt(600), beyondCrossover + 20.0f);

    rig.Set({{"LowLevel.LowLevel", "2"}});
    // A level of 2 is 20 * log10(2) = 6 dB.
    EXPECT_NEAR(rig.GainDbAt(50), 6.0f, 0.2f);
    rig.Set({{"LowCompression", "24"}});
    // The compressor lifts a tone of the default level by 9 dB on top of the band's 6. At an
    // amplitude of 0.5 it presses the tone down until less than 2 dB of the 15 are left.
    EXPECT_NEAR(rig.GainDbAt(50), 6.0f + 9.0f, 0.2f);
    EXPECT_LT(rig.GainDbAt(50, 0.5f), 2.0f);
}

TEST(Distortion, BuildsNothingWhenTheDeviceChangesItsBlockLength)
{
    EffectRig rig("Overdrive", {{"LowDistortionOn", "on"}, {"MidDistortionOn", "on"}, {"MidDistortionShape", "Up"}});
    rig.SetInput(StereoSignal::Noise(10000), true);
    rig.SetPumpsApp(false);
    rig.RunBlocks(50); // A meter builds its notices as it first needs them.
    // The same rig goes through all the lengths, among them 441, which is no power of two, and the
    // count takes in the first block after each change. With the main thread stopped, anything
    // lacking would have to be built in the block.
    for (const int frames : {128, 64, 441, EngineRig::kDefaultBlockFrames}) {
        SCOPED_TRACE(frames);
        rig.SetDeviceFrames(frames);
        EXPECT_EQ(CountAllocations([&] { rig.RunBlocks(3); }), 0u);
    }
}

// A shape changed while the overdrive sounds waits for the main thread to build its shapers, and the band sounds as
// it did until then.
TEST(Distortion, ChangesItsShapeOnceTheMainThreadHasBuiltItsShapers)
{
    // One rig at a time, as each is the application.
    const auto playing = [](const char* shape) {
        auto rig = std::make_unique<EffectRig>(
            "Overdrive", EffectSettings{{"MidDistortionOn", "on"}, {"MidDistortionShape", shape}});
        rig->SetDeviceFrames(128);
        rig->SetInput(StereoSignal::Noise(10000), true);
        rig->RunBlocks(50);
        rig->SetPumpsApp(false);
        return rig;
    };
    const std::pair<const char*, const char*> cases[] = {{"Fuzz", "Up"}, {"Up", "Down"}, {"5th", "Valve"}};
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(std::string(from) + " to " + to);
        auto rig = playing(from);
        // The unchanged run takes the same steps as the changed one below, so the two stay
        // comparable bit for bit until the shapers are swapped.
        rig->RunBlocks(1);
        const StereoSignal asItWas = rig->Render(kSecond / 4);
        rig->PumpApp();
        const StereoSignal stillAsItWas = rig->Render(kSecond / 4);

        // The old rig goes first, since the assignment would otherwise build the new one beside
        // it.
        rig.reset();
        rig = playing(from);
        ApplySettings(rig->Effect(), {{"MidDistortionShape", to}});
        EXPECT_EQ(CountAllocations([&] { rig->PumpEngine(); }), 0u);
        EXPECT_EQ(CountAllocations([&] { rig->RunBlocks(1); }), 0u);
        // The new shape has reached the effect by now, yet the band must still sound exactly as it
        // did, because no main-thread turn has come.
        EXPECT_TRUE(rig->Render(kSecond / 4) == asItWas) << "the shape changed before its shapers were there";
        EXPECT_GT(CountAllocations([&] { rig->PumpApp(); }), 0u) << "the shapers were there before the change";
        EXPECT_GT(LargestDifference(rig->Render(kSecond / 4).left, stillAsItWas.left), 0.01f);
    }
}

TEST(Distortion, AddsTheTonesThatItsShapeNames)
{
    // Each shape is paired with the ratio of the tone it adds to the 1000 Hz played: Down is
    // sought around 500 Hz and 5th around 1500.
    const std::pair<const char*, double> cases[] = {{"Fuzz", 3}, {"Down", 0.5}, {"Up", 2}, {"5th", 1.5}, {"Valve", 2}};
    EffectRig rig("Overdrive", {{"MidDistortionOn", "on"}, {"LowLevel.LowLevel", "0"}, {"HighLevel.HighLevel", "0"}});
    for (const auto& [shape, ratio] : cases) {
        rig.Set({{"MidDistortionShape", shape}});
        const Signal heard = rig.Process(StereoSignal::Sine(kSecond, 1000, 0.05f)).Slice(kSecond / 2, kSecond).left;
        float near = 0.0f; // The pitch shapers' taps detune by a few hertz.
        for (int offset = -24; offset <= 24; ++offset)
            near = std::max(near, AmplitudeAt(heard, 1000 * ratio + offset));
        // Measured against the level of the whole sound, so that shapes of different loudness
        // share one limit.
        EXPECT_GT(near, 0.03f * Rms(heard)) << shape;
    }
}

TEST(AutoWah, ParksItsFiltersByRangeAndMode)
{
    // At 250 Hz the first stage has the gain Q, 2.5; the second, at 300 Hz, 2.21 as a lowpass and 1.53 as a highpass.
    const std::tuple<const char*, const char*, double, float> cases[] = {{"lp", "0", 250, 14.8f},
                                                                         {"hp", "0", 250, 11.7f},
                                                                         {"bp", "0", 250, 14.8f},
                                                                         {"lp", "1", 1000, 14.8f},
                                                                         {"bp", "1", 2000, 14.8f}};
    for (const auto& [mode, range, hertz, gainDb] : cases) {
        // Manual mode keeps the filters still, so one frequency is enough to find them. The
        // stages' gains multiply: 2.5 * 2.21 = 5.5 is 14.8 dB, and 2.5 * 1.53 = 3.8 is 11.7.
        EffectRig rig("AutoWah", {{"controlmode", "manual"}, {"filtermode", mode}, {"range", range}});
        EXPECT_NEAR(rig.GainDbAt(hertz), gainDb, 1.0f) << mode << range;
    }
}

TEST(AutoWah, OpensAsThePlayingGetsLouder)
{
    EffectRig rig("AutoWah", {});
    // Both are gains relative to the tone played, so the louder input alone does not account for
    // the 40 dB; the filter has to have moved.
    EXPECT_GT(rig.GainDbAt(1500, 0.2f), rig.GainDbAt(1500, 0.001f) + 40.0f);
}

TEST(AutoWah, StepsRoundItsSequenceAndShowsTheStep)
{
    EffectRig rig("AutoWah", {{"controlmode", "sequence"}, {"steps", "four"}, {"seq0", "0"}, {"seq1", "1"}});
    rig.SetInput(StereoSignal::Sine(kSecond, 1000, 0.01f), true);
    // A step lasts half a second. Starting a quarter second in puts every reading in the middle of
    // a step, away from its edges.
    rig.Render(kSecond / 4);
    std::string shown;
    std::vector<float> levels;
    for (int step = 0; step < 6; ++step) {
        shown += rig.TextOf("stepindicator");
        // Half a second is rendered to reach the next step, but only its first 1000 frames are
        // measured, as the rest runs over the edge.
        levels.push_back(rig.Render(kSecond / 2).Slice(0, 1000).Peak());
    }
    EXPECT_EQ(shown, "123412");
    // Entry 1 is the second step, set to 1. Entry 4 is the first step again after the round of
    // four, set to 0.
    EXPECT_GT(levels[1], 100 * levels[4]);
    rig.Set({{"controlmode", "manual"}});
    EXPECT_EQ(rig.TextOf("stepindicator"), "0");
}

// A riff that starts before its wahs have been cleared resets them in its first block, while the window may hold every
// notice of their steps.
TEST(AutoWah, AResetOnTheAudioThreadShowsTheFirstStepWithoutAllocating)
{
    EffectRig rig("AutoWah", {{"controlmode", "sequence"}, {"steps", "four"}});
    MessageRecorder panel;
    rig.App().AddChild(panel);
    rig.Effect().FindChild("stepindicator")->AddObserver(&panel);
    rig.SetInput(StereoSignal::Sine(kSecond, 1000, 0.01f), true);
    rig.Render(8 * kSecond);
    // Shows that the sequence has moved on, so that the 1 read at the end comes from the reset.
    ASSERT_NE(rig.TextOf("stepindicator"), "1");

    {
        // The guards put Reset under the rules of the audio thread within a running block. They
        // end with this scope, before PumpApp delivers the notice as the main thread.
        const DAudioTurn turn;
        const DSteadyBlock steady;
        rig.Effect().Reset();
    }
    rig.PumpApp();
    EXPECT_EQ(rig.TextOf("stepindicator"), "1");
}

TEST(Modulator, SwingsTheLevelOncePerBeatAndPansInOpposition)
{
    for (const bool pans : {false, true}) {
        EffectRig rig("Modulator", {{"effect", pans ? "AutoPan" : "Tremolo"}, {"depth", "0.8"}});
        // A constant input of 1 makes the output the gain itself.
        const StereoSignal gain = rig.Process(StereoSignal::Constant(kSecond, 1.0f, 1.0f));
        // The swing takes 22050 frames. At an eighth of a second the depth of 0.8 has brought the
        // left down to 1 - 0.8 = 0.2, and half a swing later it is back at 1. Five eighths is the
        // same point one beat on.
        for (const size_t top : {kSecond / 8, kSecond * 5 / 8}) {
            EXPECT_NEAR(gain.left[top], 0.2f, 0.01f);
            EXPECT_NEAR(gain.left[top + kSecond / 4], 1.0f, 0.01f);
            EXPECT_NEAR(gain.right[top], pans ? 1.0f : 0.2f, 0.01f);
        }
    }
}

TEST(Modulator, SoundsDifferentInEveryTreatmentAndShapeAndKeepsTheLastForAnUnknownOne)
{
    const auto soundOf = [](const EffectSettings& settings) {
        return EffectRig("Modulator", settings).Process(StereoSignal::Noise(kSecond / 2)).right;
    };
    std::vector<Signal> sounds;
    for (const char* effect :
         {"Phaser", "Tremolo", "Flanger", "Chorus", "Vibrato", "AutoPan", "LPFilter", "BPFilter", "HPFilter"})
        sounds.push_back(soundOf({{"effect", effect}}));
    for (const char* shape : {"Square", "Triangle", "SawTooth", "RevSaw", "Random"})
        sounds.push_back(soundOf({{"shape", shape}}));
    // Compares every pair once, 91 for the 14 sounds. The shapes are all played with the default
    // treatment.
    for (size_t first = 0; first < sounds.size(); ++first)
        for (size_t second = 0; second < first; ++second)
            EXPECT_GT(LargestDifference(sounds[first], sounds[second]), 0.005f) << first << " and " << second;

    // Rotor is no treatment, so the one set just before it stays: Vibrato, the fifth entry of the
    // list above.
    EXPECT_EQ(soundOf({{"effect", "Flanger"}, {"effect", "Vibrato"}, {"effect", "Rotor"}}), sounds[4]);
}

TEST(Modulator, ReportsItsSweepForEveryBlockAndZeroAtTheEnd)
{
    EffectRig rig("Modulator", {{"effect", "AutoPan"}, {"range", "0.9"}});
    MessageRecorder panel;
    rig.App().AddChild(panel);
    rig.Effect().FindChild("sweepmeter")->AddObserver(&panel);
    const auto last = [&](const std::string& name) {
        // The fallback of -1 lies outside the sweep, so a value that is missing cannot pass for a
        // zero.
        return panel.Last(kMsgValueChanged)->FloatOr(".app.lb.Modulator.sweepmeter." + name, -1.0f);
    };

    rig.Process(StereoSignal::Noise(10 * 512));
    EXPECT_EQ(panel.Count(), 10u);
    EXPECT_EQ(last("range"), 0.9f);
    EXPECT_EQ(last("depth"), 0.6f);
    EXPECT_NEAR(last("leftValue"), 0.98f, 0.01f);
    EXPECT_NEAR(last("rightValue"), 0.02f, 0.01f);

    rig.RunBlocks(100); // The recorder holds on to every notice, so the pool runs dry.
    rig.Effect().SetBypass(true);
    // The zero has to get through although the recorder still holds the notices sent before.
    rig.RunBlocks(3);
    EXPECT_EQ(last("leftValue"), 0.0f);
}

// A song's modulators are mostly never shown, and their notices would be a good part of what a layer holds.
TEST(Modulator, BuildsTheNoticesOfItsSweepOnlyOnceItsMeterIsObserved)
{
    EffectRig rig("Modulator", {{"effect", "AutoPan"}});
    MessageRecorder panel;
    rig.App().AddChild(panel);
    rig.Process(StereoSignal::Noise(512));
    DNode& meter = *rig.Effect().FindChild("sweepmeter");
    // The block above ran unobserved. Adding the observer must therefore build the notices at
    // once, so that the counted blocks below find them ready.
    EXPECT_GE(CountHeapUse([&] { meter.AddObserver(&panel); }).allocations, 24u);

    const HeapUse playing = rig.RunBlocksCountingHeapUse(3);
    EXPECT_EQ(playing.allocations, 0u);
    EXPECT_EQ(panel.Count(kMsgValueChanged), 3u);
}

// A riff that starts before its modulators have been cleared resets them in its first block.
TEST(Modulator, AResetOnTheAudioThreadTellsTheSweepMeterWithoutAllocating)
{
    EffectRig rig("Modulator", {{"effect", "AutoPan"}, {"range", "0.9"}});
    MessageRecorder panel;
    rig.App().AddChild(panel);
    rig.Effect().FindChild("sweepmeter")->AddObserver(&panel);
    rig.Process(StereoSignal::Noise(512));
    // Drops the notice of the block just played, so that the one counted below can only be the
    // reset's.
    panel.Clear();

    {
        const DAudioTurn turn;
        const DSteadyBlock steady;
        rig.Effect().Reset();
    }
    rig.PumpApp();
    ASSERT_EQ(panel.Count(), 1u);
    EXPECT_EQ(panel.Last(kMsgValueChanged)->FloatOr(".app.lb.Modulator.sweepmeter.leftValue", -1.0f), 0.0f);
}

} // namespace
} // namespace marrowfen::test
