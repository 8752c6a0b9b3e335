/*
 * Exports a riff with one recorded layer to a file and imports it into the same song, where it
 * must appear as the second brick with no question to answer on the way.
 */
#include "e2e/fixture/Studio.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace marrowfen::test {
namespace {

void ExportRiff(Studio& studio, const std::string& path)
{
    studio.ClickForDialog("rifflistview.export", "Export Riffs");
    studio.AnswerDialog("Export Riffs");
    studio.ChooseFile("Save a Riff", path);
    // The file can exist before it is fully written, so the wait for the program to be ready has
    // to follow.
    studio.WaitFor("the riff file", [&] { return std::filesystem::exists(path); });
    studio.WaitUntilReady();
}

TEST(RiffFiles, AnOrdinaryRiffComesInWithoutAQuestionAboutTheSongLayers)
{
    Studio studio;
    const std::string file = MakeScratchFolder() + "/Verse.fgr";
    studio.Launch();
    studio.EnterNumber("riffrecorder.Length", 1);
    studio.RecordLayer(StereoSignal::Noise(10'007));
    ExportRiff(studio, file);

    const Picture before = studio.Look(Brick(0, 1));
    studio.ClickForDialog("rifflistview.import", "Import Riff");
    studio.ChooseFile("Import Riff", file);
    studio.WaitFor("the imported riff", [&] { return studio.Look(Brick(0, 1)) != before; });
    studio.WaitUntilReady();
    studio.SaveAs(MakeScratchFolder() + "/Two.fgs");
    studio.Quit();
}

} // namespace
} // namespace marrowfen::test
