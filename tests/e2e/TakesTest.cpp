#include "e2e/fixture/SongContents.h"
#include "e2e/fixture/Studio.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace marrowfen::test {
namespace {

constexpr double kBar = 88'200;
/// A round trip as long as a wireless headset's. The program hears the end of what was played this long after the
/// musician, so a take that is cut short by it shows plainly, whatever the moment at which a click is handled.
constexpr int kConverterFrames = 8820;

/// Plays noise into a take of the current riff for about so many bars, from when Record lights up, and stops.
void RecordFor(Studio& studio, double bars)
{
    JackProbe& musician = studio.Interface();
    musician.Play(StereoSignal::Noise(static_cast<size_t>(kBar), 0.2f, 3), 0, /*looped=*/true);
    studio.Click("riffrecorder.Record");
    studio.WaitUntilLit("riffrecorder.Record");
    musician.ClearRecording();
    ASSERT_TRUE(musician.WaitForFrames(static_cast<size_t>(bars * kBar)));
    studio.Switch("riffrecorder.Stop", true);
    musician.Play({});
    studio.WaitUntilReady();
}

/// By a click on their panel's title, above its buttons.
void ChooseTheSongLayers(Studio& studio)
{
    const DRect mute = FindControl("songlayers.Mute").bounds;
    studio.Click(DPoint{mute.x, mute.y - 20});
    studio.WaitUntilReady();
}

size_t TakesIn(const std::map<std::string, std::string>& takes, const std::string& riff)
{
    return static_cast<size_t>(
        std::ranges::count_if(takes, [&](const auto& take) { return take.first.starts_with("riffs/" + riff + "/"); }));
}

TEST(Takes, AStopKeepsWhatWasPlayedForABarAndTheSongHoldsNothingOfLess)
{
    Studio studio(Studio::Loopback{.period = 256, .converterFrames = kConverterFrames});
    studio.Launch();
    studio.EnterNumber("riffrecorder.Length", 4);
    RecordFor(studio, 1.05);
    ChooseTheSongLayers(studio);
    RecordFor(studio, 0.5);
    RecordFor(studio, 1.05);
    const std::string song = MakeScratchFolder() + "/Takes.fgs";
    studio.SaveAs(song);
    studio.Quit();

    const auto takes = TakesOf(song);
    EXPECT_EQ(TakesIn(takes, "riff1"), 1u);
    EXPECT_EQ(TakesIn(takes, "TAPERIFF"), 1u);
    for (const char* riff : {"riff1", "TAPERIFF"}) {
        const std::string layer = RiffValue(song, riff, "recorder.layer0.fullpath");
        EXPECT_TRUE(takes.contains(layer)) << riff << ": " << layer;
    }
}

} // namespace
} // namespace marrowfen::test
