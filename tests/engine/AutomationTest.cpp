/*
 * Checks how a level control stores, saves, loads and plays a curve of breakpoints over a riff's
 * ticks. The fixture hangs a transport and the level under one riff; the tests draw points by
 * message, step playback by hand with PlayAutomationAt and read the result back as point times,
 * saved text or the control's value. Each value holds until the next breakpoint.
 */
#include <gmock/gmock.h>

#include <thread>

#include "engine/transport/DControlAutoFloatNode.h"
#include "engine/transport/DTransportNode.h"
#include "foundation/DLooper.h"
#include "foundation/ScopeGuard.h"
#include "foundation/parameters/ActiveRiffBridge.h"
#include "support/foundation/CountAllocations.h"
#include "support/foundation/MessageRecorder.h"

namespace marrowfen {
namespace {

using testing::ElementsAre;

class AutomationTest : public testing::Test {
protected:
    AutomationTest()
    {
        DNode* riff = app.MakeChild<DNode>("lb")->MakeChild<DNode>("riff");
        riff->AddChild(transport);
        riff->AddChild(level);
        // One bar at the starting time signature is 61440 ticks, with eight grid points from 0 to
        // 53760, 7680 apart.
        transport.SetLength(1);
        level.SetTransportPointer(&transport);
        level.SetAutomationEnabled(true);
    }

    void Draw(const std::string& tick, float value)
    {
        // A breakpoint is addressed like a child of the level, by its tick: "level.3840" sets the
        // point at 3840.
        level.Handle(MakeMessage(kMsgReadState, {{level.Path() + "." + tick, value}}));
    }

    std::vector<int64_t> Times() const
    {
        DTimeValueList list;
        level.GetAutomation(list);
        std::vector<int64_t> times;
        for (const auto& point : list.Points())
            times.push_back(point.time);
        return times;
    }

    std::string Saved()
    {
        const DMessagePtr saved = MakeMessage();
        level.WriteMeta(saved);
        // "nothing" means that WriteMeta left the key out, unlike "[[]|[]]", a curve written with
        // no points.
        return saved->StringOr(level.Path() + ".autokeyvalue", "nothing");
    }

    void Load(const std::string& text)
    {
        level.ReadMeta(MakeMessage(kMsgData, {{level.Path() + ".autokeyvalue", text}}));
    }

    DLooper app{"app"};
    DTransportNode transport{"transport", 44100, true, kMaximumBars};
    DControlAutoFloatNode level{"level", 0, 1, 1, ""};
    test::MessageRecorder observer;
};

TEST(TimeValueListTest, HoldsEachValueUntilTheNextBreakpoint)
{
    DTimeValueList list;
    EXPECT_EQ(list.ValueAt(5), 1.0f);
    list.SetPoint(0.25f, 7680);
    list.SetPoint(0.5f, 0);
    // The points went in out of order and still read in order. Before the first one the answer is
    // -1, whereas an empty list gives 1.
    for (const auto& [time, value] : {std::pair{-1, -1.0f}, {0, 0.5f}, {7679, 0.5f}, {7680, 0.25f}, {100000, 0.25f}})
        EXPECT_EQ(list.ValueAt(time), value) << time;

    int64_t time = -1;
    float value = 0;
    EXPECT_TRUE(list.GetPointAtOrAfter(3000, time, value) && time == 7680 && value == 0.25f);
    EXPECT_TRUE(list.GetPointAtOrBefore(3000, time, value) && time == 0 && value == 0.5f);
    EXPECT_FALSE(list.GetPointAtOrAfter(7681, time, value));
    EXPECT_FALSE(list.GetPointAtOrBefore(-1, time, value));
}

TEST_F(AutomationTest, TheGridHasTwoPointsABeatAndIsBounded)
{
    transport.SetTimeSignature(3, 8);
    level.ResetAutomation();
    // An eighth-note beat is 7680 ticks, so points fall every 3840; the bar's end at 23040 gets
    // none.
    EXPECT_THAT(Times(), ElementsAre(0, 3840, 7680, 11520, 15360, 19200));

    transport.SetLength(0);
    level.ResetAutomation();
    EXPECT_TRUE(Times().empty());

    transport.SetLength(100 * kMaximumBars);
    level.ResetAutomation();
    // The signature is still 3/8, so the length asked for would need 600 * kMaximumBars points;
    // the limit allows for the largest numerator instead.
    EXPECT_EQ(std::ssize(Times()), 2 * kMaximumNumerator * kMaximumBars);
}

TEST_F(AutomationTest, DrawnPointsAreLimitedSavedAndRestored)
{
    EXPECT_EQ(Saved(), "nothing");
    Draw("-50", -3);
    Draw("3840", 0.5f);
    Draw("7680", 0.999f);
    Draw("15360", 1.7f);
    Draw("999999", 0.25f);
    const std::string saved = Saved();
    // Tick -50 becomes 0 and 999999 becomes the bar's end, 61440; -3 is raised to 0. The points at
    // 0.999 and 1.7 are left out, being at or next to the full value of 1.
    EXPECT_EQ(saved, "[[0,3840,61440]|[0.000000,0.500000,0.250000]]");

    // Two times with one value do not match, so the curve comes back empty, on the plain grid of
    // eight.
    Load("[[1,2]|[0.5]]");
    EXPECT_EQ(Saved(), "[[]|[]]");
    EXPECT_EQ(Times().size(), 8u);

    level.AddObserver(&observer);
    Load(saved);
    EXPECT_EQ(Saved(), saved);
    // Of the three saved points, 0 is on the grid already; 3840 and 61440 add two to the eight.
    EXPECT_EQ(Times().size(), 10u);
    EXPECT_EQ(observer.Last(kMsgValueChanged)->FindFloat(level.Path() + ".61440"), 0.25f);
    EXPECT_EQ(app.FindNode(level.Path() + ".15360"), &level);
}

TEST_F(AutomationTest, ItsOwnStateHoldsNoBreakpoints)
{
    Draw("0", 0.5f);
    const DMessagePtr state = MakeMessage();
    level.WriteState(state);
    // None of these is the level's path, a dot and a plain number: "2.100", for one, belongs to a
    // sibling called "level2". Any taken for a breakpoint would show up as 0.1 in the saved text.
    for (const char* stranger : {"2.100", ".x.100", ".100x", "."})
        state->SetFloat(level.Path() + stranger, 0.1f);
    level.ReadState(state);
    EXPECT_EQ(Saved(), "[[0]|[0.500000]]");
}

TEST_F(AutomationTest, PlaysBackWithoutAllocatingUntilSwitchedOff)
{
    DNode knob("knob");
    level.AddObserver(&knob);
    Draw("0", 0.5f);
    Draw("7680", 0.25f);
    level.PlayAutomationAt(100);
    EXPECT_EQ(level.GetValue(), 0.5f);

    // Going from 100 to 8000 crosses the point at 7680, so the count covers a real change of value
    // with an observer attached.
    EXPECT_EQ(test::CountAllocations([&] { level.PlayAutomationAt(8000); }), 0u);

    auto* automation = level.FindNode<DControlStringNode>("automation");
    automation->SetValue("on");
    automation->SetValue("off");
    level.PlayAutomationAt(100);
    // Tick 100 would give 0.5 if the curve still played.
    EXPECT_EQ(level.GetValue(), 0.25f);
    EXPECT_EQ(level.GetTransport(), nullptr);
}

TEST_F(AutomationTest, HoldingTheKnobErasesWhatItPasses)
{
    Draw("30720", 0.5f);
    level.Handle(MakeMessage(kMsgControlGrabbed));
    level.PlayAutomationAt(15360);
    level.PlayAutomationAt(30720);
    // The points at 7680 and 23040, between the positions played, are gone. The one at 30720 keeps
    // its 0.5, which is heard again after the release.
    EXPECT_THAT(Times(), ElementsAre(0, 15360, 30720, 38400, 46080, 53760));
    EXPECT_EQ(level.GetValue(), 1.0f);

    level.Handle(MakeMessage(kMsgControlReleased));
    level.PlayAutomationAt(31000);
    EXPECT_EQ(level.GetValue(), 0.5f);
}

TEST_F(AutomationTest, ACurveTravelsThroughASession)
{
    SetActiveRiffBridge(&observer);
    // The bridge is global, so it must be reset even when an assertion leaves the test early, or
    // it would point to a destroyed observer.
    ScopeGuard disconnect([] { SetActiveRiffBridge(nullptr); });
    Draw("3840", 0.5f);
    level.Handle(MakeMessage(kMsgUserChangeEnded));
    const auto reports = observer.Messages(kMsgReportChange);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1]->StringOr("path"), level.Path() + ".autokeyvalue");

    level.ClearAutomation();
    // The report is fed back as a state message with its contents untouched, as the other side of
    // a session would receive it.
    reports[1]->SetWhat(kMsgReadStateEvenIfDisabled);
    level.Handle(reports[1]);
    EXPECT_EQ(level.AutomationValueAt(4000), 0.5f);
}

TEST_F(AutomationTest, PlaybackNeverSeesACurveHalfLoaded)
{
    Load("[[0]|[0.5]]");
    const std::jthread loader([&] {
        // Each pass loads the same curve, so playback at tick 10 must read 0.5 throughout; a list
        // caught empty would give 1. The jthread joins at the end of the test, before the
        // fixture's level is destroyed.
        for (int i = 0; i < 1000; ++i)
            Load(Saved());
    });
    for (int block = 0; block < 20000; ++block) {
        level.PlayAutomationAt(10);
        ASSERT_EQ(level.GetValue(), 0.5f);
    }
}

} // namespace
} // namespace marrowfen
