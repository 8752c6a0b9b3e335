/*
 * Checks the parameter nodes for integers, floats, choices and scroll bars: how values map to knob
 * positions, which notices go out, and what a disabled parameter accepts. The fixture's parameters
 * start outside the tree, and a test adds those it needs to app, which gives them paths such as
 * ".app.gain". A new observer is first sent the current state, so Observe clears the recorder
 * before a test counts notices. The meter and engine tests also count heap use, since notices
 * there must be sent or handled without it.
 */
#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

#include "foundation/AudioThreadRules.h"
#include "foundation/DLooper.h"
#include "foundation/DNoticePool.h"
#include "foundation/ScopeGuard.h"
#include "foundation/TreeLock.h"
#include "foundation/parameters/ActiveRiffBridge.h"
#include "foundation/parameters/DControlFloatNode.h"
#include "foundation/parameters/DControlIntNode.h"
#include "foundation/parameters/DControlScrollNode.h"
#include "foundation/parameters/DControlStringNode.h"
#include "support/foundation/CountAllocations.h"
#include "support/foundation/MessageRecorder.h"

namespace marrowfen {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Stands at the root, where reports of modified parameters end up, and keeps their paths in order
// of arrival.
class App : public DLooper {
public:
    App() : DLooper("app") {}
    void MarkModified(const std::string& path) override { modified.push_back(path); }

    std::vector<std::string> modified;
};

class ParameterTest : public testing::Test {
protected:
    void Observe(DNode& parameter)
    {
        // The parameter joins the tree before it is observed, so even the first notice carries its
        // final path.
        app.AddChild(parameter);
        parameter.AddObserver(&observer);
        observer.Clear();
    }

    // Runs one of the write methods and lists the keys it produced without the node's path. The
    // value itself is stored under the bare path and shows up as a lone ";".
    static std::string Suffixes(DNode& node, void (DNode::*write)(const DMessagePtr&))
    {
        const DMessagePtr message = MakeMessage();
        (node.*write)(message);
        std::string keys;
        for (const auto& item : message->Items())
            keys += item.first.substr(node.Path().size()) + ";";
        return keys;
    }

    // Declared before the parameters, so app and the observer outlive them when the fixture is
    // taken down.
    App app;
    test::MessageRecorder observer;
    // The arguments are minimum, maximum, starting value and units.
    DControlIntNode tempo{"tempo", 20000, 400000, 120000, "mbpm"};
    DControlFloatNode gain{"gain", 0, 10, 5, "dB"};
    DControlStringNode power{"power", "off"};
    DControlScrollNode scroll{"scroll"};
};

TEST_F(ParameterTest, SavesLittleAndShowsControlsEverything)
{
    // A value parameter saves its value and nothing else, while the scroll bar saves its disabled
    // flag but neither position nor size. The full state adds what a control needs to draw itself.
    EXPECT_EQ(Suffixes(tempo, &DNode::WriteMeta), ";");
    EXPECT_EQ(Suffixes(gain, &DNode::WriteMeta), ";");
    EXPECT_EQ(Suffixes(power, &DNode::WriteMeta), ";");
    EXPECT_EQ(Suffixes(scroll, &DNode::WriteMeta), ".disabled;");
    EXPECT_EQ(Suffixes(tempo, &DNode::WriteState), ";.disabled;.normal;.units;");
    EXPECT_EQ(Suffixes(gain, &DNode::WriteState), ";.disabled;.normal;.normalstart;.start;.units;");
    EXPECT_EQ(Suffixes(power, &DNode::WriteState), ";.disabled;");
    EXPECT_EQ(Suffixes(scroll, &DNode::WriteState), ".disabled;.position;.size;");
}

TEST_F(ParameterTest, AnnouncesItsStateToNewObserversAndOnEveryDisable)
{
    app.AddChild(gain);
    gain.AddObserver(&observer);
    ASSERT_THAT(observer.Codes(), ElementsAre(kMsgEnabled));
    // The starting value 5 in a range of 0 to 10 gives a normal of 0.5.
    EXPECT_EQ(observer.Last(kMsgEnabled)->FindFloat(".app.gain.normalstart"), 0.5f);

    // The two calls give three notices: the disabled notice is sent again although nothing
    // changed, the value notice is not.
    gain.SetDisabled(true);
    gain.SetDisabled(true);
    EXPECT_THAT(observer.Codes(), ElementsAre(kMsgEnabled, kMsgValueChanged, kMsgDisabled, kMsgDisabled));
}

// A song holds thousands of parameters, each heard by its effect and its layer as they are read.
TEST_F(ParameterTest, AStateThatEveryObserverHeardAtOnceIsNotKept)
{
    struct Effect : DNode {
        Effect() : DNode("effect") {}
        void Handle(const DMessagePtr& message) override
        {
            if (message->What() == kMsgEnabled || message->What() == kMsgDisabled)
                heard.push_back(message);
        }
        // Weak pointers, so that the effect does not itself keep the messages alive. If one has
        // not expired, something else still holds it.
        std::vector<std::weak_ptr<DMessage>> heard;
    } effect;
    app.AddChild(gain);
    gain.AddObserver(&effect);
    gain.SetDisabled(true);
    gain.SetDisabled(false);
    // One state came when the effect began to observe, and one from each of the two SetDisabled
    // calls.
    ASSERT_EQ(effect.heard.size(), 3u);
    for (const std::weak_ptr<DMessage>& state : effect.heard)
        EXPECT_TRUE(state.expired());
}

TEST_F(ParameterTest, AMeterBuildsItsNoticesOnlyOnceItIsObserved)
{
    // Held in an optional so that the constructor runs inside the counted call.
    std::optional<DControlFloatNode> meter;
    const test::HeapUse built = test::CountHeapUse([&] { meter.emplace("meter", 0, 100, 0, "", /*usePool=*/true); });
    app.AddChild(*meter);
    const test::HeapUse observed = test::CountHeapUse([&] { Observe(*meter); });
    // Filling the pool takes at least one allocation for each notice. Fewer than its capacity here
    // shows that construction left it unfilled, and observing the meter then pays that cost.
    EXPECT_LT(built.allocations, DNoticePool::kCapacity);
    EXPECT_GE(observed.allocations, DNoticePool::kCapacity);
    EXPECT_EQ(test::CountAllocations([&] { meter->SetValue(1); }), 0u);
    EXPECT_EQ(observer.Count(), 1u);
}

TEST_F(ParameterTest, OnlyASessionChangesADisabledParameter)
{
    // The list has to exist first, or SetIndex(1) below would be refused for lack of a choice
    // rather than because the parameter is disabled.
    power.SetChoices({"off", "on"});
    const auto values = [&] {
        return std::tuple(tempo.GetValue(), gain.GetValue(), power.GetValue(), scroll.GetSize());
    };
    const DMessagePtr state = MakeMessage(
        kMsgReadState, {{".app.tempo", 90000}, {".app.gain", 2.0f}, {".app.power", "on"}, {".app.scroll.size", 0.5f}});
    const std::initializer_list<DControlNode*> parameters = {&tempo, &gain, &power, &scroll};

    for (DControlNode* parameter : parameters) {
        app.AddChild(parameter);
        parameter->SetDisabled(true);
        // Both ways of loading are tried while disabled, as a message and as saved data, and the
        // setters follow. The parameters must keep their starting values throughout.
        parameter->Handle(state);
        parameter->ReadMeta(state);
    }
    tempo.SetNormal(1);
    gain.SetNormal(1);
    power.SetIndex(1);
    scroll.SetSize(0.1f);
    EXPECT_EQ(values(), std::tuple(120000, 5.0f, "off", 1.0f));

    // The contents stay the same and just the message code differs, yet now the values are taken.
    // The parameters remain disabled.
    state->SetWhat(kMsgReadStateEvenIfDisabled);
    for (DControlNode* parameter : parameters) {
        parameter->Handle(state);
        EXPECT_TRUE(parameter->IsDisabled());
    }
    EXPECT_EQ(values(), std::tuple(90000, 2.0f, "on", 0.5f));
}

TEST_F(ParameterTest, AFinishedEditMarksTheSongOrGoesToTheSession)
{
    DNode* riff = app.MakeChild<DNode>("lb")->MakeChild<DNode>("riff7");
    // Tempo and power sit inside a riff while gain hangs directly below app, which decides what
    // the session hears of.
    riff->AddChild(tempo);
    riff->AddChild(power);
    app.AddChild(gain);
    const auto finishEdits = [&] {
        for (DNode* parameter : std::initializer_list<DNode*>{&tempo, &power, &gain})
            parameter->Handle(MakeMessage(kMsgUserChangeEnded));
    };

    // Power is left out, so its finished edit does not mark the song as modified.
    tempo.SetEnabled(true);
    gain.SetEnabled(true);
    finishEdits();
    EXPECT_THAT(app.modified, ElementsAre(".app.lb.riff7.tempo", ".app.gain"));

    app.modified.clear();
    SetActiveRiffBridge(&observer);
    // The bridge is shared by the whole process and would otherwise go on pointing at this test's
    // recorder after it is destroyed.
    ScopeGuard disconnect([] { SetActiveRiffBridge(nullptr); });
    finishEdits();
    EXPECT_THAT(app.modified, IsEmpty());
    const auto reports = observer.Messages(kMsgReportChange);
    // With a bridge connected, tempo and power are reported, power even though it was not enabled.
    // Gain, outside the riff, is neither reported nor marked as modified.
    ASSERT_EQ(reports.size(), 2u);
    // A report names the parameter under "path" and stores the value under that path, so the first
    // lookup supplies the key for the second.
    EXPECT_EQ(reports[0]->FindInt64(reports[0]->StringOr("path")), 120000);
    EXPECT_EQ(reports[1]->FindString(".app.lb.riff7.power"), "off");
}

TEST_F(ParameterTest, IntegersFollowTheKnobInStepsAndAreNotClamped)
{
    Observe(tempo);
    // Half of the range of 380000 above 20000 is 210000. The knob at 0.51 would mean 213800, which
    // is too small a step and leaves the value alone; 0.52 means 217600 and moves it.
    tempo.Handle(MakeMessage(kMsgSetNormal, {{".app.tempo.normal", 0.5f}}));
    tempo.SetNormal(0.51f);
    EXPECT_EQ(tempo.GetValue(), 210000);
    tempo.SetNormal(0.52f);
    EXPECT_EQ(observer.Count(), 2u);

    // The value wins over the normal in the same message and may lie outside the range: (780000 -
    // 20000) / 380000 gives a normal of 2.
    tempo.ReadState(MakeMessage(kMsgData, {{".app.tempo", 780000}, {".app.tempo.normal", 0.1f}}));
    EXPECT_EQ(observer.Last(kMsgValueChanged)->FindInt64(".app.tempo"), 780000);
    EXPECT_EQ(observer.Last(kMsgValueChanged)->FindNormal(".app.tempo"), 2.0f);

    // Far beyond what 64 bits can hold, so the conversion has to stop at the largest integer.
    tempo.SetNormal(1e30f);
    EXPECT_EQ(tempo.GetValue(), INT64_MAX);
}

TEST_F(ParameterTest, IntegerScales)
{
    DControlIntNode steps("steps", 0, 99, 9, "");
    // The scale counts from one above the minimum: log(9 + 1) / log(99 + 1) is 0.5.
    steps.SetScale(ParameterScale::Logarithmic);
    EXPECT_EQ(steps.GetNormal(), 0.5f);
    EXPECT_EQ(steps.NormalToValue(0.5f), 9);

    steps.SetScale(ParameterScale::Linear, true);
    EXPECT_EQ(steps.NormalToValue(0), 99);

    // A pair of functions replaces the built-in scale and need not follow the range: a normal of 1
    // gives 18, not 99.
    steps.SetScale([](int64_t value, const DControlIntNode&) { return static_cast<float>(value) / 18; },
                   [](float normal, const DControlIntNode&) { return static_cast<int64_t>(normal * 18); });
    steps.SetNormal(1);
    EXPECT_EQ(steps.GetValue(), 18);
}

TEST_F(ParameterTest, FloatScalesMapBothWays)
{
    struct Case {
        ParameterScale scale;
        bool inverted;
        float minimum, maximum, value, normal;
    };
    // The first range runs downwards: (380 - 500) / (20 - 500) is 0.25. The logarithmic case gives
    // log(29 - 20 + 1) / log(119 - 20 + 1), or 0.5. The split scale has 1 in the middle of 0 to 4,
    // 2^0.5 - 1 = 0.41421 a quarter of the way and 2 at three quarters. A range without width
    // gives 0 instead of dividing by zero.
    for (const Case& c : std::initializer_list<Case>{
             {ParameterScale::Linear, false, 500, 20, 380, 0.25f},
             {ParameterScale::Linear, true, 0, 10, 2, 0.8f},
             {ParameterScale::Logarithmic, false, 20, 119, 29, 0.5f},
             {ParameterScale::SplitLogarithmic, false, 0, 4, 0.41421f, 0.25f},
             {ParameterScale::SplitLogarithmic, false, 0, 4, 1, 0.5f},
             {ParameterScale::SplitLogarithmic, false, 0, 4, 2, 0.75f},
             {ParameterScale::Identity, false, 0, 4, 3, 3},
             {ParameterScale::Linear, false, 7, 7, 7, 0},
         }) {
        DControlFloatNode original("knob", c.minimum, c.maximum, c.value, "");
        original.SetScale(c.scale, c.inverted);
        // Everything is measured on a copy, so the copy constructor has to carry over the scale
        // and its inversion.
        const DControlFloatNode copy(original);
        EXPECT_NEAR(copy.GetNormal(), c.normal, 1e-4) << c.value;
        EXPECT_NEAR(copy.NormalToValue(c.normal), c.value, 1e-4) << c.value;
    }

    gain.SetScale([](float value, const DControlFloatNode&) { return std::sqrt(value); },
                  [](float normal, const DControlFloatNode&) { return normal * normal; });
    gain.SetNormal(0.5f);
    EXPECT_EQ(gain.GetValue(), 0.25f);
}

TEST_F(ParameterTest, FloatValuesAreClampedAndTinyStepsIgnored)
{
    DControlFloatNode speed("speed", 500, 20, 100, "msec");
    // The cases run in order on the same node. 100.05 is too close to the current 100 to count, 10
    // and 600 are held to the nearer end of the reversed range, and NaN becomes 500, the end given
    // as the minimum.
    for (const auto& [given, taken] : {std::pair{100.05f, 100.0f}, {10, 20}, {600, 500}, {30, 30}, {NAN, 500}}) {
        speed.SetValue(given);
        EXPECT_EQ(speed.GetValue(), taken) << given;
    }

    Observe(gain);
    // A new maximum leaves the value at 5 but moves the knob, as 5 / 20 is 0.25. Observers must
    // therefore be told although the value is the same.
    gain.SetMaximum(20);
    EXPECT_EQ(gain.GetValue(), 5);
    EXPECT_EQ(observer.Last(kMsgValueChanged)->FindNormal(".app.gain"), 0.25f);
    gain.SetNormal(1.5f);
    EXPECT_EQ(gain.GetValue(), 30);
}

TEST_F(ParameterTest, AMeterThatNobodyReadsSkipsNoticesWithoutRewritingOrAllocatingAndThenCatchesUp)
{
    DControlFloatNode meter("meter", 0, 100, 0, "", /*usePool=*/true);
    Observe(meter);
    // The recorder holds every notice, as the loop of an observer that has stalled does.
    const auto setLevels = [&](int from, int to) {
        for (int level = from; level <= to; ++level)
            meter.SetValue(static_cast<float>(level));
    };
    // Uses up the pool, since the recorder keeps hold of each notice. Every later level finds no
    // free notice and is skipped without allocating a new one.
    setLevels(1, DNoticePool::kCapacity);
    EXPECT_EQ(test::CountAllocations([&] { setLevels(DNoticePool::kCapacity + 1, 100); }), 0u);
    {
        // This copy keeps the notices in use too, so it has to go out of scope before Clear can
        // make them free again.
        const auto held = observer.Messages();
        ASSERT_EQ(held.size(), DNoticePool::kCapacity);
        // The held notices still carry levels 1, 2, 3 and so on, so none was reused while someone
        // could read it.
        for (size_t index = 0; index < held.size(); ++index)
            EXPECT_EQ(held[index]->FindFloat(".app.meter"), static_cast<float>(index + 1));
    }

    // Once the observer lets go, the next block tells it the latest level, although that has not changed.
    observer.Clear();
    meter.SetValue(100);
    ASSERT_EQ(observer.Count(), 1u);
    EXPECT_EQ(observer.Messages().front()->FindFloat(".app.meter"), 100.0f);
    // With the latest level delivered, the same level again is no news.
    meter.SetValue(100);
    EXPECT_EQ(observer.Count(), 1u);
}

TEST_F(ParameterTest, AMeterSkipsItsNoticeRatherThanWaitWhileAnotherThreadHoldsTheTreeLockAndThenCatchesUp)
{
    DControlFloatNode meter("meter", 0, 100, 0, "", /*usePool=*/true);
    Observe(meter);

    // held says that the lock is taken, letGo asks the thread to release it, and lettingGo says
    // that it is about to.
    std::atomic<bool> letGo = false, lettingGo = false, held = false;
    std::thread holder([&] {
        const DScopedLock hold(TreeLock());
        held = true;
        // Bounded, so that a meter that waits fails the test rather than hanging it.
        for (int wait = 0; wait < 10'000 && !letGo; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        lettingGo = true;
    });
    // Without this wait, the meter might be set before the other thread has the lock, and the test
    // would show nothing.
    while (!held)
        std::this_thread::yield();
    meter.SetValue(42);
    // Still false means that SetValue returned while the lock was held. This is an EXPECT because
    // an early return would destroy a thread that has not been joined, which ends the program.
    EXPECT_FALSE(lettingGo) << "The meter waited for the tree lock.";
    letGo = true;
    holder.join();
    EXPECT_EQ(observer.Count(), 0u);

    // The same level again, but its first notice was skipped, so this call has to deliver it.
    meter.SetValue(42);
    ASSERT_EQ(observer.Count(), 1u);
    EXPECT_EQ(observer.Messages().front()->FindFloat(".app.meter"), 42.0f);
}

TEST_F(ParameterTest, MetersAndReadsAllocateNothing)
{
    // The name is long so that copying the path would not fit inside a string object and would
    // show up as an allocation.
    DControlFloatNode meter("a meter whose path is long", 0, 1, 0, "", true, true);
    DNode display("display");
    app.AddChild(meter);
    meter.AddObserver(&display);
    // Long for the same reason: a comparison that copied the text first would be counted.
    const std::string text(100, 'x');
    power.SetChoices({"off", text});
    power.SetIndex(1);

    bool readsAgree = false;
    const size_t allocations = test::CountAllocations([&] {
        for (int block = 0; block < 100; ++block)
            meter.SetValue(0.5f);
        // The result is stored and checked after the count, which keeps the work of the test
        // macros out of it.
        readsAgree = power.Equals(text) && power.GetIndex() == 1;
    });
    EXPECT_EQ(allocations, 0u);
    EXPECT_TRUE(readsAgree);
}

TEST_F(ParameterTest, AChoiceKnowsItsPosition)
{
    // Without a list of choices, no position exists and the answer is -1.
    EXPECT_EQ(power.GetIndex(), -1);
    Observe(power);
    power.SetChoices({"off", "on"});
    // An empty list is ignored: "off" keeps position 0, and no second notice about choices is
    // sent.
    power.SetChoices({});
    EXPECT_EQ(power.GetIndex(), 0);

    // Positions past either end are ignored, and so is setting the text that is already there.
    power.SetIndex(2);
    power.SetIndex(-1);
    power.SetValue("off");
    EXPECT_THAT(observer.Codes(), ElementsAre(kMsgChoicesChanged));

    power.ReadState(MakeMessage(kMsgData, {{".app.power.index", 1}}));
    // Position 1 is already chosen, yet the two calls give two notices.
    power.SetIndex(1);
    EXPECT_EQ(observer.Count(kMsgValueChanged), 2u);
    EXPECT_EQ(observer.Last(kMsgValueChanged)->FindString(".app.power"), "on");

    // The position follows the text: "on" moves from 1 to 2 when a choice is put in front. Text
    // that is not in the list, as below, leaves the position where it was.
    power.SetChoices({"auto", "off", "on"});
    EXPECT_EQ(power.GetIndex(), 2);
    power.SetValue("none of them");
    EXPECT_EQ(power.GetIndex(), 2);
}

TEST_F(ParameterTest, ChoicesOfferedAlikeAreHeldOnceAndStillChosenApart)
{
    DControlStringNode mode("mode", "off");
    power.SetChoices({"off", "on"});
    mode.SetChoices({"off", "on"});
    mode.SetIndex(1);
    // Returns the address of the list that the node uses, so the test can tell one shared list
    // from two equal ones.
    const auto list = [](const DControlStringNode& node) {
        const std::vector<std::string>* held = nullptr;
        node.TestChoices([&](const std::vector<std::string>& choices) { return (held = &choices) != nullptr; });
        return held;
    };
    EXPECT_EQ(list(power), list(mode));
    EXPECT_EQ(power.GetIndex(), 0);
    EXPECT_EQ(mode.GetIndex(), 1);

    // A different list for one node must not change the list that the other still uses.
    power.SetChoices({"off", "on", "auto"});
    EXPECT_NE(list(power), list(mode));
    std::vector<std::string> modes;
    mode.GetChoices(modes);
    EXPECT_THAT(modes, ElementsAre("off", "on"));
}

TEST_F(ParameterTest, TextIsReadWholeWhileOtherThreadsSetIt)
{
    // The texts differ in every letter and in length, so a read that mixed two writes would match
    // neither.
    const std::vector<std::string> choices = {std::string(200, 'a'), std::string(300, 'b')};
    power.SetChoices(choices);
    // Replaces the starting "off" before the threads begin, so that even the first read has to
    // give one of the two texts.
    power.SetIndex(0);

    // A jthread joins when it is destroyed, so a failing ASSERT in the loop below can return
    // early. It is declared after choices, which therefore outlives it.
    const std::jthread byValue([&] {
        for (int i = 0; i < 5000; ++i)
            power.SetValue(choices[i % 2]);
    });
    const std::jthread byIndex([&] {
        for (int i = 0; i < 5000; ++i) {
            power.SetChoices(choices);
            power.SetIndex(i % 2);
        }
    });
    for (int i = 0; i < 20000; ++i) {
        const std::string value = power.GetValue();
        ASSERT_TRUE(value == choices[0] || value == choices[1]);
    }
}

TEST_F(ParameterTest, ScrollNoticesCarryBothFractions)
{
    Observe(scroll);
    // One message sets both fractions but sends two notices. The position goes first, still with
    // the old size of 1, and the size follows with the new position.
    scroll.ReadState(MakeMessage(kMsgData, {{".app.scroll.position", 0.25f}, {".app.scroll.size", 0.5f}}));
    // Neither an unchanged position nor a NaN size sends a notice.
    scroll.SetPosition(0.25f);
    scroll.SetSize(NAN);
    ASSERT_THAT(observer.Codes(), ElementsAre(kMsgScrollPosition, kMsgScrollSize));
    EXPECT_EQ(observer.Last(kMsgScrollPosition)->FindFloat(".app.scroll.size"), 1.0f);
    EXPECT_EQ(observer.Last(kMsgScrollSize)->FindFloat(".app.scroll.position"), 0.25f);
}

// The main thread turns an effect's controls on and off as the effect gets ready or is put away. The notices for the
// effect, which lives in the engine, were built there and freed by the audio thread once the effect had handled them;
// a free on the audio thread can wait for the main thread's own use of the heap.
TEST_F(ParameterTest, TurningAControlOnOrOffLeavesTheEngineThatHearsOfItNothingToFree)
{
    DLooper engine("engine");
    engine.SetDrivenExternally(true);
    DNode& effect = *engine.MakeChild<DNode>("effect");
    auto& speed = *effect.MakeChild<DControlFloatNode>("speed", 0.0f, 1.0f, 0.5f, "");
    speed.AddObserver(&effect);
    // Counts heap use just for the engine's share, the handling of queued messages. What
    // SetDisabled does beforehand on the other side is not included.
    const auto handOver = [&engine] {
        return test::CountHeapUse([&engine] {
            const DAudioTurn turn;
            engine.ProcessMessages();
        });
    };
    // Handles the state that was queued when the effect began to observe, so the first measured
    // round starts with an empty queue.
    handOver();

    // An effect that is set up again turns its controls off and on before the engine hears of either.
    const std::vector<std::vector<bool>> rounds = {{true}, {false}, {true, false}, {true, false}};
    for (const std::vector<bool>& round : rounds) {
        for (const bool disabled : round)
            speed.SetDisabled(disabled);
        // An empty HeapUse means neither allocations nor frees, whether one or two changes were
        // waiting.
        EXPECT_EQ(handOver(), test::HeapUse{})
            << round.size() << " changes, the last turning it " << (round.back() ? "off" : "on");
    }
    EXPECT_FALSE(speed.IsDisabled());
}

} // namespace
} // namespace marrowfen
