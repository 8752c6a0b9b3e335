#include "e2e/fixture/SongContents.h"
#include "e2e/fixture/Studio.h"
#include "support/TestEnvironment.h"
#include "support/network/StandInServer.h"
#include "support/network/StandInWebServer.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace marrowfen::test {
namespace {

TEST(Starting, WithoutAnAudioDeviceASongCanStillBeMadeAndMixed)
{
    Studio studio(AudioSystem::Missing);
    studio.Launch();
    EXPECT_EQ(studio.Process().CountInLog("USING SILENT DRIVER"), 1);
    studio.EnterNumber("riffrecorder.Length", 1);

    studio.Switch("riffrecorder.Play", true);
    const DRect ruler = FindControl("riffrecorder.TimeLine").bounds;
    const Picture before = studio.Look(ruler);
    studio.WaitFor("the playhead to move", [&] { return studio.Look(ruler) != before; });
    studio.Switch("riffrecorder.Stop", true);

    studio.AppendToSong(Brick(0, 0));
    const std::string folder = MakeScratchFolder();
    studio.MixDown(folder + "/Drums.wav");
    EXPECT_GT(Decode(folder + "/Drums.wav").Peak(), 0.05f);

    // The close box asks about the changes, and ends the program once they are saved.
    studio.User().CloseActiveWindow();
    studio.AnswerDialog("Save Changes?");
    studio.ChooseFile("Save Song", folder + "/Drums.fgs");
    studio.WaitForExit();
    EXPECT_EQ(RiffValue(folder + "/Drums.fgs", "riff1", "transport.length"), "1");
}

TEST(Starting, AWebServiceThatTricklesItsNoticeLetsGoOfTheWindow)
{
    Studio studio;
    StandInWebServer web;
    web.Trickle("/appservice/fretgrove/launch/");
    WriteServiceSettings({{"hostname", web.Host()}});
    studio.Launch();
    studio.WaitFor("the launch notice to be asked for", [&] {
        const std::vector<std::string> requests = web.Requests();
        return std::any_of(requests.begin(), requests.end(), [](const std::string& request) {
            return request.starts_with("/appservice/fretgrove/launch/");
        });
    });

    // The window is busy for the notice, and takes the click once the request has met its deadline.
    studio.Switch("riffrecorder.Play", true);
    studio.Switch("riffrecorder.Stop", true);
    studio.Quit();
}

TEST(Starting, ASecondInstanceLeavesTheFirstOnesWorkAloneAndHandsItItsSong)
{
    Studio studio;
    studio.Launch();
    studio.EnterNumber("riffrecorder.Length", 1);
    studio.RecordLayer(StereoSignal::Noise(10'007));

    Program second;
    studio.AnswerDialog("Fretgrove");
    EXPECT_EQ(second.Wait(), EXIT_FAILURE);
    EXPECT_THAT(second.Output(), testing::HasSubstr("already running"));

    const std::string folder = MakeScratchFolder();
    studio.WaitUntilReady();
    studio.SaveAs(folder + "/First.fgs");
    EXPECT_EQ(TakesOf(folder + "/First.fgs").size(), 1u);

    WriteFile(folder + "/Handed.fgs", ReadFile(BuildFolder() + "/Resources/default.fgs"));
    EXPECT_EQ(Program({folder + "/Handed.fgs"}).Wait(), EXIT_SUCCESS);
    studio.WaitForLog("SONG LOADED", 2);
    studio.WaitForSongTitle("Handed");
    studio.Quit();
}

} // namespace
} // namespace marrowfen::test
