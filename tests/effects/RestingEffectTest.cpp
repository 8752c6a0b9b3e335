// An effect that has fallen quiet skips the silence that a layer's stream brings between its takes, and sounds exactly
// as if it had worked through it.

#include "effects/DAutoWahBay.h"
#include "effects/DDistortionBay.h"
#include "effects/DEQBay.h"
#include "effects/DModulatorBay.h"
#include "effects/DReverbBay.h"
#include "support/dsp/Signals.h"
#include "support/effects/EffectRig.h"

#include <gtest/gtest.h>

namespace marrowfen::test {
namespace {

/// The effect as it was before it could rest, to hear it against.
template <class Effect>
class NeverResting final : public Effect {
public:
    using Effect::Effect;

protected:
    bool IsAtRest() const override { return false; }
};

struct RestCase {
    const char* kind;
    std::unique_ptr<DEffectBay> (*make)(std::string_view name);
    std::unique_ptr<DEffectBay> (*makeRestless)(std::string_view name);
    EffectSettings settings;
};

template <class Effect>
std::unique_ptr<DEffectBay> Make(std::string_view name)
{
    return std::make_unique<Effect>(name);
}

/// The effect with these settings, to be heard against itself as it was before it could rest.
template <class Effect>
RestCase Rests(const char* kind, EffectSettings settings)
{
    return {kind, Make<Effect>, Make<NeverResting<Effect>>, std::move(settings)};
}

/// What a layer's stream gives: a take, the silence around it in the loop, another take.
StereoSignal TakesWithSilenceBetween()
{
    StereoSignal signal = StereoSignal::Noise(3001, 0.3f, 7);
    signal.Append(StereoSignal::Constant(88'200, 0.0f, 0.0f));
    signal.Append(StereoSignal::Noise(5003, 0.3f, 8));
    signal.Append(StereoSignal::Constant(2'000, 0.0f, 0.0f));
    return signal;
}

std::unique_ptr<EffectRig> StartedRig(const RestCase& test, bool restless, int frames)
{
    auto rig = std::make_unique<EffectRig>((restless ? test.makeRestless : test.make)(test.kind), frames);
    rig->SwitchOn();
    rig->Set(test.settings);
    rig->Transport().Play();
    return rig;
}

class RestingEffect : public testing::TestWithParam<RestCase> {};

TEST_P(RestingEffect, SoundsAsIfItHadWorkedThroughTheSilence)
{
    const StereoSignal input = TakesWithSilenceBetween();
    const size_t quietEnd = 3001 + 88'200;
    for (const int frames : {128, 64, 1024, 97}) {
        SCOPED_TRACE(frames);
        const auto resting = StartedRig(GetParam(), false, frames);
        const auto working = StartedRig(GetParam(), true, frames);

        // In two parts, to see that it rests by the end of the long silence.
        const StereoSignal first = input.Slice(0, quietEnd / frames * frames);
        const StereoSignal rest = input.Slice(first.Frames(), input.Frames() - first.Frames());
        StereoSignal heard = resting->Process(first);
        EXPECT_TRUE(resting->Effect().IsResting());
        heard.Append(resting->Process(rest));
        StereoSignal expected = working->Process(first);
        EXPECT_FALSE(working->Effect().IsResting());
        expected.Append(working->Process(rest));

        ASSERT_EQ(heard.Frames(), expected.Frames());
        EXPECT_GT(expected.Slice(first.Frames(), rest.Frames()).Peak(), 0.01f);
        // What it forgets at rest lies 240 dB down, and it comes back no louder.
        EXPECT_LT(LargestDifference(heard.left, expected.left), 1e-9f);
        EXPECT_LT(LargestDifference(heard.right, expected.right), 1e-9f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Effects, RestingEffect,
    testing::Values(
        Rests<DModulatorBay>("Phaser", {{"effect", "Phaser"}}),
        Rests<DModulatorBay>("Tremolo", {{"effect", "Tremolo"}}),
        Rests<DModulatorBay>("AutoPan", {{"effect", "AutoPan"}, {"shape", "Square"}}),
        Rests<DModulatorBay>("BandpassSweep", {{"effect", "BPFilter"}, {"shape", "Triangle"}}),
        Rests<DAutoWahBay>("EnvelopeWah", {{"controlmode", "envelope"}}),
        Rests<DAutoWahBay>("SteppedWah", {{"controlmode", "sequence"}, {"filtermode", "bp"}, {"steps", "six"}}),
        Rests<DAutoWahBay>("StillWah", {{"controlmode", "manual"}, {"filtermode", "hp"}}),
        Rests<DDistortionBay>("CleanOverdrive", {}),
        Rests<DDistortionBay>("FuzzedOverdrive",
                              {{"LowDistortionOn", "on"}, {"MidDistortionOn", "on"}, {"HighDistortionOn", "on"}}),
        Rests<DEQBay>("Eq", {{"LowCutFreq", "50"}, {"PeakFreq", "700"}, {"PeakGain", "6"}, {"HighCutFreq", "16000"}})),
    [](const auto& test) { return std::string(test.param.kind); });

/// A reverb that excites its network with every block, or one that says how often it left the excitation out.
class WatchedReverb final : public DReverbBay {
public:
    WatchedReverb(std::string_view name, bool mayRest) : DReverbBay(name), mMayRest(mayRest) {}

    int restingBlocks = 0;

protected:
    bool IsExcitationAtRest(const TDSP::TBuffer& left, const TDSP::TBuffer& right) override
    {
        const bool atRest = mMayRest && DReverbBay::IsExcitationAtRest(left, right);
        restingBlocks += atRest;
        return atRest;
    }

private:
    const bool mMayRest;
};

class ReverbExcitation : public testing::TestWithParam<const char*> {};

TEST_P(ReverbExcitation, RestsWhileTheTailRingsAndSoundsAsIfItHadWorked)
{
    const StereoSignal input = TakesWithSilenceBetween();
    for (const int frames : {128, 64, 1024, 97}) {
        SCOPED_TRACE(frames);
        const auto heardFrom = [&](bool mayRest, int& restingBlocks) {
            auto reverb = std::make_unique<WatchedReverb>("Reverb", mayRest);
            WatchedReverb& watched = *reverb;
            EffectRig rig(std::move(reverb), frames);
            rig.SwitchOn();
            rig.Set({{"reverbtype", GetParam()}, {"size", "4"}});
            const StereoSignal heard = rig.Process(input);
            restingBlocks = watched.restingBlocks;
            return heard;
        };
        int resting = 0, never = 0;
        const StereoSignal heard = heardFrom(true, resting);
        const StereoSignal expected = heardFrom(false, never);

        // Most of the long silence, and none of the takes.
        EXPECT_GT(resting * frames, 88'200 / 2);
        EXPECT_LT(resting * frames, 88'200 + 2'000);
        EXPECT_GT(expected.Slice(3'001 + 88'200, 5'003).Peak(), 0.01f);
        // The tone forgets what lies 240 dB down.
        EXPECT_LT(LargestDifference(heard.left, expected.left), 1e-9f);
        EXPECT_LT(LargestDifference(heard.right, expected.right), 1e-9f);
    }
}

INSTANTIATE_TEST_SUITE_P(Effects, ReverbExcitation, testing::Values("Sweet", "Shiny", "Dirty", "Dark", "Whip"));

} // namespace
} // namespace marrowfen::test
