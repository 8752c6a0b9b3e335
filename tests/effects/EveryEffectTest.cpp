// What holds for each of the built-in effects.

#include "dsp/TScratch.h"
#include "engine/DControlBay.h"
#include "foundation/parameters/DControlFloatNode.h"
#include "support/dsp/Signals.h"
#include "support/effects/EffectRig.h"
#include "support/foundation/CountAllocations.h"

#include <gtest/gtest.h>

namespace marrowfen::test {
namespace {

// Runs one set of checks over each entry of EffectKinds(), whose index is the test parameter, so
// an effect added to that table is covered without a new test. The tests mostly put the effect in
// an EffectRig with its busy settings, and several render the same noise twice under conditions
// that differ in one respect and compare the two sounds. The helpers reach knobs, lists and
// parameters by walking the effect's nodes, so no parameter has to be named. The last test stands
// apart and names three kinds and their time parameters itself.
class EveryEffect : public testing::TestWithParam<size_t> {
protected:
    const EffectKind& kind = EffectKinds()[GetParam()];
};

// Asks `position` once for each knob, so a function that keeps count can give neighbouring knobs
// different values. The value nodes of the control bays join the effect's own float nodes, and all
// are set on the normalised scale, where 0 and 1 are the ends.
void TurnEveryKnob(DEffectBay& effect, const std::function<float()>& position)
{
    auto knobs = effect.ChildrenOfType<DControlFloatNode>();
    for (DControlBay* control : effect.ChildrenOfType<DControlBay>())
        knobs.push_back(control->GetValueNode());
    for (DControlFloatNode* knob : knobs)
        knob->SetNormal(position());
}

/// Calls `check` as the effect stands, and then for every choice of each of its lists.
void ForEveryChoice(EffectRig& rig, const std::function<void()>& check)
{
    check();
    for (DControlStringNode* list : rig.Effect().ChildrenOfType<DControlStringNode>()) {
        std::vector<std::string> choices;
        list->GetChoices(choices);
        // A bypassed effect would not be put to the check, so its bypass list stays as it is.
        if (list == &rig.Effect().BypassNode())
            continue;
        const std::string before = list->GetValue();
        // A value outside the list is tried as well, since settings can hold any string.
        choices.push_back("none of the choices");
        for (const std::string& choice : choices) {
            SCOPED_TRACE(list->Name() + " " + choice);
            rig.Set({{list->Name(), choice}});
            check();
        }
        // Putting the old value back means that lists vary one at a time, not in combination.
        // Lists of 3 and 4 choices, each with the extra one, take 1 + 4 + 5 = 10 calls, where
        // combinations would take 20.
        rig.Set({{list->Name(), before}});
    }
}

TEST_P(EveryEffect, StaysFiniteAtTheEndsOfItsRanges)
{
    for (const int frames : {128, 441, 2048}) {
        EffectRig rig(kind.name, kind.busy, frames);
        rig.SetInput(StereoSignal::Noise(10000, 1.0f), true);
        rig.Transport().Play();
        unsigned turn = 0;
        // The third function yields 1, 0, 1, 0 and so on, which sets neighbouring knobs to
        // opposite ends.
        const std::function<float()> positions[] = {[] { return 0.0f; }, [] { return 1.0f; },
                                                    [&] { return static_cast<float>(++turn % 2); }};
        for (const auto& position : positions) {
            TurnEveryKnob(rig.Effect(), position);
            ForEveryChoice(rig, [&] {
                const StereoSignal heard = rig.Render(8192);
                // The limit lies 60 dB above 1.0, so it catches feedback that runs away and leaves
                // merely loud settings alone.
                EXPECT_LT(Peak(heard.left), 1000.0f);
                EXPECT_LT(Peak(heard.right), 1000.0f);
            });
        }
    }
}

TEST_P(EveryEffect, AllocatesNothingWhileItProcesses)
{
    EffectRig rig(kind.name, kind.busy);
    DNode panel("panel");
    rig.App().AddChild(panel);
    // With an observer on each parameter, a notice sent during processing has somewhere to go, and
    // its cost is counted too.
    for (DNode* parameter : rig.Effect().Children())
        parameter->AddObserver(&panel);
    rig.SetInput(StereoSignal::Noise(10000), true);
    rig.Transport().Play();
    rig.SetPumpsApp(false);

    const auto allocationsIn = [&](int blocks) {
        size_t count = 0;
        for (int block = 0; block < blocks; ++block) {
            // Only RunBlocks() is counted. Settle() stays outside the callback, so what it
            // allocates is not charged to processing.
            count += CountAllocations([&] { rig.RunBlocks(); });
            rig.Settle();
        }
        return count;
    };
    allocationsIn(50); // A meter builds its notices as it first needs them.
    ForEveryChoice(rig, [&] { EXPECT_EQ(allocationsIn(50), 0u); });
}

// The scratch that a thread's effects share holds whatever the last of them left there.
TEST_P(EveryEffect, SoundsTheSameWhateverTheScratchOfItsThreadHolds)
{
    constexpr int kBlocks = 100; // Past the echo's first return.
    const auto soundOf = [&](bool scratchHoldsNaN) {
        EffectRig rig(kind.name, kind.busy);
        rig.SetInput(StereoSignal::Noise(kBlocks / 2 * EngineRig::kDefaultBlockFrames));
        rig.Transport().Play();
        StereoSignal heard;
        for (int block = 0; block < kBlocks; ++block) {
            if (scratchHoldsNaN) {
                // The lease is declared after the use and so is destroyed before it; both are gone
                // before the block is rendered.
                const TDSP::TScratch::Use use(rig.Engine().Crew().DealerScratch());
                TDSP::TScratch::Lease lease;
                // One lease takes all the buffers, so each of them is filled. An effect that reads
                // scratch before writing it then carries NaN into its sound.
                for (unsigned index = 0; index < TDSP::TScratch::kBuffers; ++index)
                    lease.Take(EngineRig::kDefaultBlockFrames, 44100.0f).Fill(std::nanf(""));
            }
            // Rendering block by block lets the scratch be spoilt again before each one.
            heard.Append(rig.Render(EngineRig::kDefaultBlockFrames));
        }
        return heard;
    };
    const StereoSignal clean = soundOf(false);
    const StereoSignal afterNaN = soundOf(true);
    // NaN equals nothing, not even itself, so a NaN in either sound fails this.
    EXPECT_EQ(afterNaN.left, clean.left);
    EXPECT_EQ(afterNaN.right, clean.right);
}

// Goes down through nodes that are not parameters too, so parameters nested in a control bay are
// reached. A parameter is visited before its own children.
void ForEveryParameter(DNode& node, const std::function<void(DControlNode&)>& visit)
{
    for (DNode* child : node.Children()) {
        if (auto* parameter = dynamic_cast<DControlNode*>(child))
            visit(*parameter);
        ForEveryParameter(*child, visit);
    }
}

// Showing a layer's effects while the song plays binds the window's controls to every parameter of each of them, and
// each parameter then tells all its observers, the effect among them, its whole state again.
TEST_P(EveryEffect, SoundsTheSameWhenTheWindowStartsWatchingItsParametersWhileItPlays)
{
    constexpr int kBlocks = 100; // Past the echo's first return.
    const auto soundOf = [&](bool watchedMidway) {
        EffectRig rig(kind.name, kind.busy);
        DNode panel("panel");
        rig.App().AddChild(panel);
        rig.SetInput(StereoSignal::Noise(kBlocks * EngineRig::kDefaultBlockFrames), true);
        rig.Transport().Play();
        // Both runs render in the same two halves, so the observers added between them are the
        // only difference.
        StereoSignal heard = rig.Render(kBlocks / 2 * EngineRig::kDefaultBlockFrames);
        if (watchedMidway)
            ForEveryParameter(rig.Effect(), [&](DControlNode& parameter) { parameter.AddObserver(&panel); });
        heard.Append(rig.Render(kBlocks / 2 * EngineRig::kDefaultBlockFrames));
        return heard;
    };
    const StereoSignal unwatched = soundOf(false);
    const StereoSignal watched = soundOf(true);
    // Two silent runs would compare equal and prove nothing.
    EXPECT_GT(unwatched.Peak(), 0.01f);
    EXPECT_EQ(watched.left, unwatched.left);
    EXPECT_EQ(watched.right, unwatched.right);
}

TEST_P(EveryEffect, SoundsTheSameAfterSavingAndLoadingAndAsACopy)
{
    EffectRig rig(kind.name, kind.busy);
    TurnEveryKnob(rig.Effect(), [] { return 0.3f; });
    rig.Settle();
    const DMessagePtr saved = MakeMessage();
    rig.Effect().WriteMeta(saved);

    // The rigs arrive with different histories, so each takes the same steps before it is heard.
    const auto soundOf = [](EffectRig& playing) {
        playing.Settle();
        playing.SetBlockFrames(256); // Starts every delay line and ramp afresh.
        return playing.Process(StereoSignal::Noise(44100));
    };
    const StereoSignal expected = soundOf(rig);
    EXPECT_GT(expected.Peak(), 0.01f);

    // This rig gets neither the busy settings nor a call to SwitchOn(), so both must come back
    // through ReadMeta().
    EffectRig loaded(kind.make(kind.name));
    loaded.Effect().ReadMeta(saved);
    EXPECT_LT(LargestDifference(soundOf(loaded).right, expected.right), 1e-4f);

    // An effect may return no clone, and then this part is passed over. Otherwise the released
    // pointer goes straight to a new owner, which the rig takes over.
    if (auto clone = rig.Effect().Clone()) {
        EffectRig copy(std::unique_ptr<DEffectBay>(static_cast<DEffectBay*>(clone.release())));
        EXPECT_FALSE(copy.Effect().IsSwitchedOn());
        copy.SwitchOn();
        EXPECT_LT(LargestDifference(soundOf(copy).right, expected.right), 1e-4f);
    }
}

TEST_P(EveryEffect, CanBeSwitchedOnBeforeThereIsADevice)
{
    DLooper app("app");
    DLooperBay engine("lb");
    app.AddChild(engine);
    const auto effect = kind.make(kind.name);
    engine.AddBay(*effect);
    // Switching on and applying settings both come before ResetTree(), while the engine has no
    // device to describe its blocks.
    effect->SetBypass(false);
    ApplySettings(*effect, kind.busy);
    engine.ResetTree();
    EXPECT_FALSE(effect->IsBypassed());
}

// The kind's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Effects, EveryEffect, testing::Range<size_t>(0, EffectKinds().size()),
                         [](const auto& test) { return EffectKinds()[test.param].name; });

TEST(EffectTimes, FollowTheTempoOrSurviveLoadingWhenTheyAreFree)
{
    const std::pair<std::string, std::string> times[] = {
        {"AutoWah", "speed"}, {"Modulator", "speed"}, {"Echo", "delay2"}};
    for (const auto& [kind, time] : times) {
        SCOPED_TRACE(kind);
        EffectRig rig(kind, {});
        rig.Transport().SetTempo(150000);
        rig.Settle();
        // At 150 beats a minute a beat lasts 60000 / 150 = 400 ms.
        EXPECT_NEAR(rig.ValueOf(time), 400.0f, 0.01f);

        // Sync goes off first, because the time is disabled while it follows the tempo.
        rig.Set({{time + ".temposync", "off"}, {time, "333"}});
        const DMessagePtr saved = MakeMessage();
        rig.Effect().WriteMeta(saved);

        EffectRig loaded(kind, {{"bypass", "off"}});
        loaded.RunBlocks(2);
        // Loading has to get past a time that is disabled at that moment; without this state the
        // last check would show little.
        ASSERT_TRUE(loaded.Effect().FindNode<DControlNode>(time)->IsDisabled());
        loaded.Effect().ReadMeta(saved);
        loaded.Settle();
        EXPECT_EQ(loaded.ValueOf(time), 333.0f);
    }
}

} // namespace
} // namespace marrowfen::test
