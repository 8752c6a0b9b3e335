#include "e2e/fixture/Studio.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"
#include "support/TestEnvironment.h"
#include "support/engine/JackPatchbay.h"

#include <gtest/gtest.h>

namespace marrowfen::test {
namespace {

std::vector<std::string> WavesIn(const std::string& folder)
{
    std::vector<std::string> found;
    ListFilesRecursive(folder + "*.wav", found);
    return found;
}

// The store needs a web service, which nothing names here: the musician is told so, and the song is as it was.
TEST(Controls, GetMoreDrumsWithNoWebServiceSaysSoAndLeavesTheSongUnchanged)
{
    Studio studio;
    studio.Launch();
    studio.Switch("riffrecorder.BackupsSelect", true);
    studio.WaitUntilReady();
    studio.ClickForMenu(studio.OnScreen(FindControl("drummerpanel.Session").bounds.Center()));
    // The last entry.
    studio.User().Key("Up Return");
    studio.AnswerDialog("Fretgrove");
    studio.WaitUntilReady();
    EXPECT_EQ(studio.SongTitle(), "Untitled");
    studio.Quit();
}

TEST(Controls, ANumberTypedAfterASingleClickOnANumberBoxIsTakenAtReturnAndStartsNoRecording)
{
    Studio studio;
    studio.Launch();
    for (const char* box : {"riffrecorder.Tempo", "riffrecorder.Length"}) {
        const Control control = FindControl(box);
        const Picture before = studio.Look(control.bounds);
        studio.RestAndTap(studio.OnScreen(control.bounds.Center()));
        studio.User().Type("3\n");
        studio.WaitFor(std::string("a new number in ") + box, [&] { return studio.Look(control.bounds) != before; });
        studio.WaitUntilReady();
        EXPECT_EQ(studio.ShownFrame(FindControl("riffrecorder.Record")), kFrameOff) << box;

        // Escape leaves the number as it was.
        const Picture typed = studio.Look(control.bounds);
        studio.Click(control);
        studio.User().Type("9");
        studio.User().Key("Escape");
        studio.WaitUntilReady();
        EXPECT_EQ(studio.Look(control.bounds), typed) << box;
    }
    // A Return alone after the click is the box's too, and the next press gives the keys back.
    studio.Click("riffrecorder.Tempo");
    studio.User().Key("Return");
    studio.WaitUntilReady();
    EXPECT_EQ(studio.ShownFrame(FindControl("riffrecorder.Record")), kFrameOff);
    studio.User().Key("space");
    studio.WaitUntilLit("riffrecorder.Play");
}

TEST(Controls, APlainClickOnALayersIconOpensItsGridAndTheNextClickPicks)
{
    Studio studio;
    studio.Launch();
    studio.RecordLayer(StereoSignal::Sine(44100, 440));

    const Control icon = LayerControl(0, "UserImage");
    const Picture before = studio.Look(icon.bounds);
    // The grid opens beside the button, with a row of pictures at its height.
    const DPoint firstPicture{icon.bounds.Right() + 26, icon.bounds.Center().y};
    studio.Click(icon);
    studio.Click(firstPicture);
    studio.WaitFor("another icon", [&] { return studio.Look(icon.bounds) != before; });
}

TEST(Controls, ASecondExportGoesIntoTheFolderOfTheFirstOnceReplacingIsConfirmed)
{
    Studio studio;
    studio.Launch();
    studio.EnterNumber("riffrecorder.Length", 1);
    studio.RecordLayer(StereoSignal::Sine(44100, 440));
    const std::string folder = MakeScratchFolder() + "/Gig/";

    studio.ExportCurrentRiff(folder.substr(0, folder.size() - 1));
    const std::vector<std::string> exported = WavesIn(folder);
    ASSERT_GE(exported.size(), 1u);
    for (const std::string& path : exported)
        DPath::Delete(path);

    // The dialog opens where the last export went, and this is how a musician would name the same folder.
    studio.ExportCurrentRiff("Gig", /*replacing=*/true);
    studio.WaitFor("the same files again", [&] { return WavesIn(folder) == exported; });
}

TEST(Controls, AnExportLeavesTheMusiciansConnectionsAlone)
{
    Studio studio;
    studio.Launch();
    studio.EnterNumber("riffrecorder.Length", 1);
    studio.RecordLayer(StereoSignal::Sine(44100, 440));
    JackPatchbay patchbay;
    patchbay.Connect("probe:capture_2", "Fretgrove:in_1");

    studio.ExportCurrentRiff(MakeScratchFolder() + "/Gig");
    EXPECT_TRUE(patchbay.AreConnected("probe:capture_2", "Fretgrove:in_1"));
}

} // namespace
} // namespace marrowfen::test
