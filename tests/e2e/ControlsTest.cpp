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

TEST(Controls, KeysTypedAfterASingleClickOnANumberBoxStartNoRecording)
{
    Studio studio;
    studio.Launch();
    for (const char* box : {"riffrecorder.Tempo", "riffrecorder.Length"}) {
        const Control control = FindControl(box);
        const Picture before = studio.Look(control.bounds);
        studio.Click(control);
        studio.User().Type("90\n");
        studio.WaitUntilReady();
        EXPECT_EQ(studio.ShownFrame(FindControl("riffrecorder.Record")), kFrameOff) << box;
        EXPECT_EQ(studio.Look(control.bounds), before) << box;
    }
    // The next press gives the keys back.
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
