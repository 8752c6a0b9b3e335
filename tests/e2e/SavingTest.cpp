#include "e2e/fixture/SongContents.h"
#include "e2e/fixture/Studio.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace marrowfen::test {
namespace {

/// At 120 beats a minute, in 16-bit stereo.
constexpr size_t kBytesOfOneBar = 88'200 * 4;

/// Two takes of one bar, which differ from each other and from silence in every frame.
void RecordTwoLayers(Studio& studio)
{
    studio.EnterNumber("riffrecorder.Length", 1);
    studio.RecordLayer(StereoSignal::Noise(10'007, 0.25f, 1));
    studio.RecordLayer(StereoSignal::Noise(10'007, 0.25f, 2));
}

void ExpectWholeTakes(const std::string& song, size_t count)
{
    const auto takes = TakesOf(song);
    EXPECT_EQ(takes.size(), count);
    for (const auto& [name, bytes] : takes) {
        EXPECT_EQ(bytes.size(), kBytesOfOneBar) << name;
        EXPECT_EQ(bytes.find(std::string(16, '\0')), std::string::npos) << name << " has a gap";
    }
}

TEST(Saving, TakesSurviveTwoSavesAndARestart)
{
    Studio studio;
    const std::string song = MakeScratchFolder() + "/Morning.fgs";
    studio.Launch();
    RecordTwoLayers(studio);
    studio.SaveAs(song);
    ExpectWholeTakes(song, 2);
    const auto takes = TakesOf(song);

    studio.Switch(LayerControl(0, "Mute"), true);
    studio.Save();
    studio.Quit();
    EXPECT_TRUE(TakesOf(song) == takes);

    studio.Launch({song});
    studio.WaitForSongTitle("Morning");
    studio.WaitForFrame(LayerControl(0, "Mute"), kFrameOn);
    studio.WaitForFrame(LayerControl(1, "Mute"), kFrameOff);
    const std::string copy = MakeScratchFolder() + "/Evening.fgs";
    studio.SaveAs(copy);
    EXPECT_TRUE(TakesOf(copy) == takes);
    studio.Quit();
}

} // namespace
} // namespace marrowfen::test
