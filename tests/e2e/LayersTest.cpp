#include "e2e/fixture/SkinImages.h"
#include "e2e/fixture/SongContents.h"
#include "e2e/fixture/Studio.h"
#include "foundation/files/FileHelpers.h"
#include "foundation/files/PathNames.h"
#include "support/TestEnvironment.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <iterator>

namespace marrowfen::test {
namespace {

using testing::Contains;
using testing::ContainsRegex;
using testing::Each;
using testing::Not;
using testing::StartsWith;

constexpr char kEnvelope[] = "layer0.AutoGain.Automation.autokeyvalue";
/// From the corner of a layer whose wave is shown: a stroke across its envelope, low down.
constexpr DPoint kEnvelopeStrokeStart{20, 150};
constexpr DPoint kEnvelopeStrokeEnd{780, 140};

void RecordATake(Studio& studio)
{
    studio.RecordLayer(StereoSignal::Sine(44'100, 440, 0.2f));
}

DPoint LayerCorner()
{
    const Control title = LayerControl(0, "Title");
    return title.bounds.Origin() - ControlBounds(title.archive, title.name).Origin();
}

TEST(Layers, ATabTypedIntoANameReachesNeitherTheSavedTitleNorTheExportedFiles)
{
    Studio studio;
    const std::string folder = MakeScratchFolder();
    studio.Launch();
    studio.EnterNumber("riffrecorder.Length", 1);
    RecordATake(studio);

    const Control title = LayerControl(0, "Title");
    const Picture before = studio.Look(title.bounds);
    studio.Click(title);
    studio.User().Type("Rhythm");
    studio.User().Key("Tab");
    studio.User().Type("\n");
    studio.WaitFor("the new name", [&] { return studio.Look(title.bounds) != before; });
    studio.WaitUntilReady();
    const std::string song = folder + "/Names.fgs";
    studio.SaveAs(song);
    studio.ExportCurrentRiff(folder + "/Waves");
    studio.Quit();

    EXPECT_EQ(RiffValue(song, "riff1", "layer0.title"), "Rhythm");
    std::vector<std::string> exported;
    ListFilesRecursive(folder + "/Waves/*.wav", exported);
    std::vector<std::string> names;
    std::ranges::transform(exported, std::back_inserter(names), FileNameOf);
    EXPECT_THAT(names, Contains(StartsWith("Rhythm")));
    EXPECT_THAT(names, Each(Not(ContainsRegex("[[:cntrl:]]"))));
}

TEST(Layers, ATakeInTheSlotOfADeletedLayerStartsWithAFlatEnvelope)
{
    Studio studio;
    const std::string song = MakeScratchFolder() + "/Envelope.fgs";
    studio.Launch();
    studio.EnterNumber("riffrecorder.Length", 1);
    RecordATake(studio);
    studio.Switch(LayerControl(0, "Info"), true);
    studio.WaitUntilReady();
    const DPoint corner = LayerCorner();
    studio.User().Drag(studio.OnScreen(corner + kEnvelopeStrokeStart), studio.OnScreen(corner + kEnvelopeStrokeEnd));
    studio.WaitUntilReady();
    studio.SaveAs(song);
    ASSERT_NE(RiffValue(song, "riff1", kEnvelope), "") << "the stroke drew no envelope";
    const std::string firstTake = RiffValue(song, "riff1", "recorder.layer0");

    studio.Click(LayerControl(0, "Delete"));
    studio.AnswerDialog("Fretgrove");
    // Until the window has drawn itself again where the question was, the strip is hidden and seems to have gone,
    // while the layer is still there: the next take would then count it as the one it made.
    studio.WaitUntilReady();
    studio.WaitFor("the layer to go", [&] { return studio.LayerCount() == 0; });
    RecordATake(studio);
    studio.Save();
    studio.Quit();

    const std::string secondTake = RiffValue(song, "riff1", "recorder.layer0");
    ASSERT_NE(secondTake, "");
    ASSERT_NE(secondTake, firstTake);
    // No breakpoints: a list of none, or no list at all.
    EXPECT_THAT(RiffValue(song, "riff1", kEnvelope), Not(ContainsRegex("[0-9]")));
}

} // namespace
} // namespace marrowfen::test
