/*
 * Tests the timeline strip of the riff recorder by clicking on it, moving its transport and
 * reading the pixels it draws. Playhead positions are compared as shares of the strip's width, so
 * the checks hold for whatever width the layout gives it. Pixel checks go through PumpUntil(), as
 * a new picture may take a while to reach the screen.
 */
#include "screens/riff/DRiffTimeline.h"

#include "screens/ScreensMessages.h"
#include "support/screens/ScreensFixture.h"

namespace marrowfen::test {
namespace {

class RiffTimeline : public ScreensFixture {
protected:
    /// How far along the timeline the playhead is.
    float PlayheadShare()
    {
        // Pending messages are settled before the tick, so the playhead is read for the
        // transport's current state.
        Settle();
        mWindow->Handle(MakeMessage(kMsgTick));
        return mTimeline.PlayheadX() / mTimeline.Frame().width;
    }

    DRiffTimeline& mTimeline = View<DRiffTimeline>("riffrecorder.TimeLine");
};

TEST_F(RiffTimeline, AClickMovesOnlyAStoppedRiff)
{
    DTransportNode& transport = *AddRiff("riff1").GetTransport();
    transport.SetLength(8);
    Settle();
    Click("riffrecorder.TimeLine");
    EXPECT_NEAR(transport.GetTickPosition(), transport.LengthInTicks() / 2, 10);
    EXPECT_NEAR(PlayheadShare(), 0.5, 0.001);
    KeepScreenshot("timeline");

    Click("riffrecorder.Play");
    const float playing = PlayheadShare();
    // The playhead starts near the middle. Had this click moved the playing riff, it would have
    // jumped to the clicked spot instead of creeping on by less than a tenth of the width.
    Click(mTimeline.WindowFrame().Center() + DPoint{30, 0});
    EXPECT_GT(PlayheadShare(), playing);
    EXPECT_LT(PlayheadShare(), playing + 0.1f);
}

TEST_F(RiffTimeline, TheNumberAtTheEndOfTheRulerIsDrawnInsideIt)
{
    DTransportNode& transport = *AddRiff("riff1").GetTransport();
    const DRect frame = mTimeline.WindowFrame();
    // Distances from the right end are counted in ruler heights, not widths. The three channels
    // are summed, so 3 * 200 stands for an average of 200 per channel.
    const auto brightness = [&](float xFromEnd, float yShare) {
        const DPoint point{frame.Right() - xFromEnd * frame.height, frame.y + yShare * frame.height};
        const DColor color = mUser.ColorAt(OnScreen(*mWindow, point));
        return color.red + color.green + color.blue;
    };
    // Just left of the ruler's end: paper above the numbers, and ink at their height, above the beat ticks.
    const auto hasNumberAtTheEnd = [&] {
        if (brightness(0.3f, 0.2f) < 3 * 200)
            return false;
        for (float x = 0.15f; x < 0.5f; x += 0.02f)
            if (brightness(x, 0.58f) < 3 * 100)
                return true;
        return false;
    };
    for (const int64_t bars : {8, 40}) {
        transport.SetLength(bars);
        Settle();
        EXPECT_TRUE(PumpUntil(hasNumberAtTheEnd)) << bars << " bars";
    }
    KeepScreenshot("timeline-end");
}

TEST_F(RiffTimeline, TheSongIsShownThroughAWindowOfEightBars)
{
    DTransportNode transport("song", kEngineSampleRate, true, kMaximumBars);
    transport.SetLength(40);
    transport.SetLengthFixed(true);
    mTimeline.SetTarget(&transport);
    // Eight of the 40 bars are visible. Bar 2 lies at 2/8 = 0.25; from bar 4 to bar 36 the window
    // follows and the playhead stays in the middle; then the window rests at bars 32 to 40, so bar
    // 38 lies at 6/8 = 0.75.
    for (const auto& [bar, share] : {std::pair{2, 0.25}, {4, 0.5}, {20, 0.5}, {36, 0.5}, {38, 0.75}, {40, 1.0}}) {
        transport.SetTickPosition(bar * 4 * kTicksPerQuarterNote);
        EXPECT_NEAR(PlayheadShare(), share, 0.001) << "bar " << bar;
    }
}

TEST_F(RiffTimeline, AStatusThatEndsInAPercentageHasABarThatLong)
{
    DStringNode& status = Node<DStringNode>(kPathStatus);
    const DRect frame = mTimeline.WindowFrame();
    const auto isBarAt = [&](float share) {
        const DColor color = mUser.ColorAt(OnScreen(*mWindow, {frame.x + share * frame.width, frame.y + 0.35f}));
        return color.red > color.green + 60;
    };
    status.SetValue("Saving 100%");
    EXPECT_TRUE(PumpUntil([&] { return isBarAt(0.98f); }));
    status.SetValue("Saving 45%");
    // The two samples enclose 0.45, so the bar's end is pinned down to within 0.02 either way.
    EXPECT_TRUE(PumpUntil([&] { return isBarAt(0.43f) && !isBarAt(0.47f); }));
    KeepScreenshot("timeline-status");
    // A percent sign with no number before it must give no bar at all.
    status.SetValue("%");
    EXPECT_TRUE(PumpUntil([&] { return !isBarAt(0.01f); }));
}

} // namespace
} // namespace marrowfen::test
