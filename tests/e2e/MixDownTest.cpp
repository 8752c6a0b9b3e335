/*
 * Checks that mixing down a song of two riffs leaves the first riff current, both by the name on
 * screen and by where the next take lands.
 */
#include "e2e/fixture/Studio.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace marrowfen::test {
namespace {

TEST(MixDown, LeavesTheRiffThatTheMusicianWasWorkingOnCurrent)
{
    Studio studio;
    studio.Launch();
    studio.EnterNumber("riffrecorder.Length", 1);
    studio.NewRiff();
    studio.AppendToSong(Brick(0, 0));
    studio.AppendToSong(Brick(0, 1));
    // The song ends on the second riff, and the musician goes back to the first.
    const DRect name = FindControl("riffrecorder.RiffName").bounds;
    const Picture second = studio.Look(name);
    studio.Click(Brick(0, 0).Center());
    studio.WaitFor("the first riff", [&] { return studio.Look(name) != second; });
    studio.WaitUntilReady();
    const Picture first = studio.Look(name);

    studio.MixDown(MakeScratchFolder() + "/Song.wav");
    EXPECT_TRUE(studio.Look(name) == first) << "another riff is current";
    // The picture of the name could be right while takes still went elsewhere. So one take is
    // recorded, which must add a layer here and leave the second riff, which has had none, at
    // zero.
    const int layers = studio.LayerCount();
    studio.RecordLayer(StereoSignal::Sine(44'100, 440, 0.2f));
    EXPECT_EQ(studio.LayerCount(), layers + 1);
    studio.Click(Brick(0, 1).Center());
    studio.WaitFor("the second riff", [&] { return studio.Look(name) == second; });
    studio.WaitUntilReady();
    EXPECT_EQ(studio.LayerCount(), 0) << "the take went to the riff that the song ended on";
    studio.SaveAs(MakeScratchFolder() + "/Song.fgs");
    studio.Quit();
}

} // namespace
} // namespace marrowfen::test
