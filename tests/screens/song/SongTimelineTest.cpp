/*
 * Drives the song timeline with mouse gestures and checks the song that comes out of them. Two
 * helpers give the pointer its positions, one for a brick in the riff list and one for a spot on
 * the timeline counted in bars. The song is read back from the switcher, which must hold the same
 * edits as the timeline. The ruler and drawing tests look at the transport and at screen colours
 * instead.
 */
#include "screens/song/DRiffBrickView.h"
#include "screens/song/DRiffListView.h"
#include "screens/song/DSongTimeline.h"
#include "support/screens/ScreensFixture.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

using testing::ElementsAre;

class SongTimeline : public ScreensFixture {
protected:
    static constexpr float kRuler = 0.2f;
    static constexpr float kLane = 0.7f;

    DPoint Brick(size_t column) const
    {
        return View<DRiffListView>("rifflistview.RiffList").BrickAt(column, 0)->WindowFrame().Center();
    }

    // The share is taken of the song's extent, read anew on each call: with an extent of eight
    // bars, bar 2 lies a quarter of the way across. Nothing is clamped, so a depth of 2 lands a
    // whole frame height below the timeline.
    DPoint At(double bars, float depth = kLane) const
    {
        const DRect frame = mTimeline.WindowFrame();
        const double share = bars * static_cast<double>(mBar) / static_cast<double>(mTimeline.SongExtent());
        return {frame.x + frame.width * static_cast<float>(share), frame.y + frame.height * depth};
    }

    /// The switcher's song, which the timeline must agree with.
    std::vector<DRiffBay*> Song() const
    {
        DRiffPlaylist playlist;
        mSwitcher.CopySongPlaylist(playlist);
        EXPECT_TRUE(playlist.Edits() == mTimeline.Playlist().Edits());
        std::vector<DRiffBay*> riffs;
        for (const auto& edit : playlist.Edits())
            riffs.push_back(edit.item);
        return riffs;
    }

    void BuildSong()
    {
        Drag(Brick(0), At(0.5));
        Drag(Brick(1), At(1.5));
    }

    DSongTimeline& mTimeline = View<DSongTimeline>("songview.songtimeline");
    // Members are initialised in the order they are declared: riff1 is added first and so is the
    // brick in column 0, and mBar reads mVerse, so it has to stay below it.
    DRiffBay* const mVerse = &AddRiff("riff1");
    DRiffBay* const mChorus = &AddRiff("riff2");
    const int64_t mBar = mVerse->GetTransport()->LengthInSamples();
};

TEST_F(SongTimeline, DroppedRiffsGoToTheNearestBoundary)
{
    BuildSong();
    EXPECT_THAT(Song(), ElementsAre(mVerse, mChorus));
    // 0.3 is nearest to the start, so the chorus goes in front. In the song of three blocks, 1.8
    // is then nearest to boundary 2, which puts the verse before the last chorus.
    Drag(Brick(1), At(0.3));
    Drag(Brick(0), At(1.8));
    EXPECT_THAT(Song(), ElementsAre(mChorus, mVerse, mVerse, mChorus));

    Drag(Brick(0), At(1), kSecondaryButton);
    EXPECT_EQ(Song().size(), 4u);

    Mouse(kMsgMouseDown, Brick(0));
    Mouse(kMsgMouseMoved, Brick(1));
    Mouse(kMsgMouseMoved, At(3.3));
    KeepScreenshot("song-timeline-preview");
    Mouse(kMsgMouseMoved, Brick(0));
    Mouse(kMsgMouseUp, Brick(0));
    EXPECT_EQ(Song().size(), 4u);
}

TEST_F(SongTimeline, ABlockIsMovedAlongItOrDraggedOff)
{
    BuildSong();
    Click(At(0.5));
    EXPECT_THAT(Song(), ElementsAre(mVerse, mChorus));
    Drag(At(0.5), At(1.9));
    EXPECT_THAT(Song(), ElementsAre(mChorus, mVerse));

    Mouse(kMsgMouseDown, At(1.5));
    // Leaving the frame takes the block out of the song while the button is still down; coming
    // back at 0.1 puts it in front.
    Mouse(kMsgMouseMoved, At(1.5, 2));
    EXPECT_THAT(Song(), ElementsAre(mChorus));
    Mouse(kMsgMouseMoved, At(0.1));
    Mouse(kMsgMouseUp, At(0.1));
    EXPECT_THAT(Song(), ElementsAre(mVerse, mChorus));

    Drag(At(0.5), At(0.5, 2));
    EXPECT_THAT(Song(), ElementsAre(mChorus));
}

TEST_F(SongTimeline, ARiffThatIsDeletedInMidDragIsLetGo)
{
    BuildSong();
    Mouse(kMsgMouseDown, Brick(0));
    Mouse(kMsgMouseMoved, Brick(1));
    Mouse(kMsgMouseMoved, At(1));
    // The removal must be carried out before the release at bar 1, which would otherwise drop the
    // verse there. The verse's own block goes too.
    mSwitcher.PostRemoveRiff(mVerse, kLocalOrigin);
    Settle();
    PumpTicks(2);
    Mouse(kMsgMouseUp, At(1));
    EXPECT_THAT(Song(), ElementsAre(mChorus));
}

TEST_F(SongTimeline, TheRulerMovesTheSongPosition)
{
    BuildSong();
    DTransportNode& transport = *mSwitcher.GetSongTransport();
    Click(At(1.5, kRuler));
    EXPECT_NEAR(static_cast<double>(transport.GetSamplePosition()), 1.5 * static_cast<double>(mBar), 1000);
    EXPECT_FALSE(transport.IsPlaying());
    ASSERT_TRUE(PumpUntilActive(*mWindow));
    const DPoint head = OnScreen(*mWindow, At(1.5, 0.1f) - DPoint{0.3f, 0});
    EXPECT_TRUE(PumpUntil([&] { return mUser.ColorAt(head) == DColor{120, 120, 120}; }));
    KeepScreenshot("song-timeline-playhead");

    Drag(At(1, kRuler), At(-0.1, kRuler));
    EXPECT_EQ(transport.GetSamplePosition(), 0);

    Click("songview.play");
    Drag(At(0.5, kRuler), At(1.2, kRuler));
    EXPECT_TRUE(transport.IsPlaying());
    EXPECT_GT(transport.GetSamplePosition(), mBar);

    // The press and the release both come before the engine's next block.
    const DPoint start = At(0.2, kRuler) - mTimeline.AbsoluteOrigin();
    // Called on the view itself, so no events are pumped in between. The last drag left the song
    // past bar 1, so a position below it shows that this press counted.
    mTimeline.MouseDown(start, kPrimaryButton);
    mTimeline.MouseUp(start, kPrimaryButton);
    Settle();
    EXPECT_TRUE(transport.IsPlaying());
    EXPECT_LT(transport.GetSamplePosition(), mBar);
}

TEST_F(SongTimeline, DrawsASongShorterThanOneBar)
{
    DTransportNode& transport = *mSwitcher.GetSongTransport();
    transport.SetTempo(1000);
    transport.SetLength(0);
    Settle();
    ASSERT_TRUE(PumpUntil([&] { return transport.SamplesToTicks(mTimeline.SongExtent()) < 4 * kTicksPerQuarterNote; }));
    ASSERT_TRUE(PumpUntilActive(*mWindow));

    // Eight bars are wider than the whole song, so the band around a playhead that stands still spans all of it.
    const DRect frame = mTimeline.WindowFrame();
    const DPoint farEnd = OnScreen(*mWindow, {frame.x + frame.width * 0.9f, frame.y + frame.height * kLane});
    const auto playheadAt = [&](int64_t position) {
        transport.SetSamplePosition(position);
        Settle();
        mTimeline.Invalidate();
        EXPECT_TRUE(PumpUntil([&] { return !mTimeline.IsDirty(); }));
    };
    playheadAt(0);
    PumpTicks(2);
    const DColor outside = mUser.ColorAt(farEnd);
    // The reference colour was taken with the position at 0. From a quarter of the extent, the
    // band must reach the point at 0.9 of the width.
    playheadAt(mTimeline.SongExtent() / 4);
    EXPECT_TRUE(PumpUntil([&] { return mUser.ColorAt(farEnd) != outside; }));
}

} // namespace
} // namespace marrowfen::test
