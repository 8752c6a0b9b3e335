/*
 * Drives the studio through its windows from recording to a finished song, and judges the result
 * by sound. The first test records pure tones into two riffs and checks the same two bars three
 * times: as played, then as mixed to WAV and Ogg from the saved song in a second launch. LevelOf
 * measures one tone at a time, so a muted or filtered layer shows by its frequency. The second
 * test follows the README and checks the take, the mix's length and that it sounds.
 */
#include "e2e/fixture/SongContents.h"
#include "e2e/fixture/Studio.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <numbers>

namespace marrowfen::test {
namespace {

constexpr size_t kSecond = 44'100;
constexpr size_t kBar = 2 * kSecond;
constexpr int kOggHighQuality = 2;
/// From the corner of the tab bar.
constexpr DPoint kFirstTabLamp{78, 13};

// Each layer is one tone, so that it can be told from the others and from the drums.
constexpr double kKeptTone = 1000;
constexpr double kMutedTone = 1500;
constexpr double kSecondRiffTone = 2300;
constexpr float kPlayedLevel = 0.2f;
// At 0.002, the ceiling for a tone that must be absent and the floor for one that must be heard.
constexpr double kSilent = kPlayedLevel / 100;

StereoSignal Tone(double hertz)
{
    return StereoSignal::Sine(kSecond, hertz, kPlayedLevel);
}

/// Of the left channel, in the middle second of a bar.
double LevelOf(const StereoSignal& song, size_t bar, double hertz)
{
    // For bar 1 this is frames 110,250 to 154,349. Half a second is left on either side, so a
    // start found slightly late still measures inside the right bar.
    const std::vector<float> samples = song.Slice(bar * kBar + kSecond / 2, kSecond).left;
    std::complex<double> sum;
    // Correlates the samples with one frequency. Over a whole second each whole-number tone
    // completes full cycles, so 1000 Hz adds next to nothing to the sum for 1500 Hz.
    for (size_t i = 0; i < samples.size(); ++i)
        sum += double{samples[i]} * std::polar(1.0, 2 * std::numbers::pi * hertz * static_cast<double>(i) / kSecond);
    // A sine of amplitude A sums to A * N / 2, so this gives back A: 0.2 for an unaltered tone.
    return 2 * std::abs(sum) / kSecond;
}

void ExpectTheSong(const StereoSignal& song, const std::string& source)
{
    SCOPED_TRACE(source);
    ASSERT_GE(song.Frames(), 2 * kBar);
    const double kept = LevelOf(song, 0, kKeptTone);
    EXPECT_GT(kept, kPlayedLevel / 2);
    EXPECT_LT(LevelOf(song, 0, kMutedTone), kSilent);
    EXPECT_LT(LevelOf(song, 0, kSecondRiffTone), kSilent);
    // The kept tone alone peaks at about its own level, so a peak half as high again must come
    // from something else in the bar.
    EXPECT_GT(song.Slice(0, kBar).Peak(), 1.5 * kept) << "no drums";

    EXPECT_LT(LevelOf(song, 1, kKeptTone), kSilent);
    const double filtered = LevelOf(song, 1, kSecondRiffTone);
    EXPECT_GT(filtered, kSilent);
    // Both tones were recorded at one level, so the kept one is the reference: at 0.2, the
    // filtered one must lie more than 0.04 away, louder or softer.
    EXPECT_GT(std::abs(filtered - kept), kept / 5) << "the filter is not heard";
}

void MakeFirstRiff(Studio& studio)
{
    studio.EnterNumber("riffrecorder.Length", 1);
    studio.RecordLayer(Tone(kKeptTone));
    studio.RecordLayer(Tone(kMutedTone));
    studio.Switch(LayerControl(1, "Mute"), true);

    studio.Switch("riffrecorder.BackupsSelect", true);
    const DRect part = FindControl("drummerpanel.Part").bounds;
    studio.WaitUntilReady();
    // Taken once the panel has settled, or its own drawing would pass for the change of groove.
    const Picture before = studio.Look(part);
    studio.ChooseFromMenu(part.Center(), 1);
    studio.WaitUntilReady();
    studio.WaitFor("another groove", [&] { return studio.Look(part) != before; });
    studio.Switch("riffrecorder.LayerSelect", true);
}

void MakeSecondRiff(Studio& studio)
{
    studio.NewRiff();
    studio.RecordLayer(Tone(kSecondRiffTone));

    studio.Switch("riffrecorder.RiffEffectsSelect", true);
    studio.Click(FindControl("riffrecorder.LayerView").bounds.Origin() + kFirstTabLamp);
    studio.WaitUntilReady();
    studio.Turn(RiffEffectControl("brisle.zip", "range"), 30);
    studio.User().KeepScreenshot("main-road");
    studio.Switch("riffrecorder.LayerSelect", true);
}

StereoSignal PlaySong(Studio& studio)
{
    JackProbe& interface = studio.Interface();
    // Drums still ringing would be taken for the song's first sound. Each try starts an empty
    // recording and asks for a quarter second below kSilent.
    studio.WaitFor("the drums to die away", [&] {
        interface.ClearRecording();
        return interface.WaitForFrames(kSecond / 4) && interface.Recording().Peak() < kSilent;
    });
    studio.Click("songview.play");
    // Cuts two bars from the first left sample above 0.02, a tenth of the played level. The cut
    // stays shorter than 2 * kBar until the song has played that far.
    const auto fromFirstSound = [&] {
        const StereoSignal heard = interface.Recording();
        const auto first = std::ranges::find_if(heard.left, [](float sample) { return std::abs(sample) > 0.02f; });
        return heard.Slice(first - heard.left.begin(), 2 * kBar);
    };
    studio.WaitFor("the song to be heard",
                   [&] { return interface.WaitForFrames(kSecond / 4) && fromFirstSound().Frames() == 2 * kBar; });
    studio.Switch("songview.stop", true);
    return fromFirstSound();
}

TEST(MainRoad, TwoRiffsBecomeASongThatIsPlayedSavedAndMixed)
{
    Studio studio;
    const std::string folder = MakeScratchFolder();
    const std::string song = folder + "/Road.fgs";
    studio.Launch();
    MakeFirstRiff(studio);
    MakeSecondRiff(studio);
    studio.AppendToSong(Brick(0, 0));
    studio.AppendToSong(Brick(0, 1));
    ExpectTheSong(PlaySong(studio), "played");
    studio.SaveAs(song);
    studio.Quit();

    // An empty value would also differ from the name below, so it is ruled out first.
    EXPECT_NE(RiffValue(song, "riff1", "drumbay.Part"), "");
    EXPECT_NE(RiffValue(song, "riff1", "drumbay.Part"), "Straight Rock");
    EXPECT_NE(RiffValue(song, "riff2", "rifffx.AutoWah.range"), RiffValue(song, "riff1", "rifffx.AutoWah.range"));

    // The new launch has only the file to go by, so the mixes also prove that the mute, groove and
    // effect were saved.
    studio.Launch();
    studio.Open(song);
    studio.MixDown(folder + "/Road.wav");
    studio.MixDown(folder + "/Road.ogg", kOggHighQuality);
    studio.Quit();
    ExpectTheSong(Decode(folder + "/Road.wav"), "WAV");
    ExpectTheSong(Decode(folder + "/Road.ogg"), "Ogg");
}

/// As the README's "A first recording" tells it, with the mouse, and not one double click.
TEST(MainRoad, TheFirstRecordingOfTheReadmeTakesSingleClicksOnly)
{
    Studio studio;
    const std::string folder = MakeScratchFolder();
    studio.Launch();

    // 1. The interface, its channel, and monitoring through the effects.
    const ScreenWindow setup = studio.ClickForDialog("inputpanel.AudioSetup", "Audio Setup");
    studio.RestAndTap({setup.bounds.x + 310, setup.bounds.y + 34});
    studio.WaitFor("the list of devices", [&] { return studio.User().OpenMenuCount() > 0; });
    // The interface is the current device, which the list opens on.
    studio.User().Key("Return");
    studio.WaitFor("the list to close", [&] { return studio.User().OpenMenuCount() == 0; });
    studio.AnswerDialog("Audio Setup");
    studio.WaitUntilReady();
    studio.ClickInMenu(FindControl("inputpanel.InputLabel").bounds.Center(), 0);
    studio.Click("inputpanel.Hardware");
    studio.AnswerDialog("Fretgrove");
    studio.WaitForLog("INPUT MONITORING DONE");
    studio.WaitUntilReady();

    // 2. Tempo and bars, and a groove.
    for (const auto& [box, typed] : {std::pair{"riffrecorder.Tempo", "100\n"}, {"riffrecorder.Length", "1\n"}}) {
        const Control control = FindControl(box);
        // The wait below needs a visible change, so the typed number must differ from the one
        // shown.
        const Picture before = studio.Look(control.bounds);
        studio.RestAndTap(studio.OnScreen(control.bounds.Center()));
        studio.User().Type(typed);
        studio.WaitFor(std::string("the typed number in ") + box,
                       [&] { return studio.Look(control.bounds) != before; });
    }
    studio.Switch("riffrecorder.BackupsSelect", true);
    const DRect part = FindControl("drummerpanel.Part").bounds;
    studio.WaitUntilReady();
    const Picture firstGroove = studio.Look(part);
    studio.ClickInMenu(part.Center(), 1);
    studio.WaitFor("another groove", [&] { return studio.Look(part) != firstGroove; });
    studio.Switch("riffrecorder.LayerSelect", true);

    // 3. A take, 4. a new riff and the song, 5. saved and mixed down.
    studio.RecordLayer(Tone(kKeptTone));
    studio.NewRiff();
    studio.AppendToSong(Brick(0, 0));
    const std::string song = folder + "/First.fgs";
    studio.SaveAs(song);
    studio.MixDown(folder + "/First.wav");
    studio.Quit();

    // What was played went through the live input's effects, so only that it sounds is sure.
    const auto takes = TakesOf(song);
    ASSERT_EQ(takes.size(), 1u);
    EXPECT_TRUE(std::ranges::any_of(takes.begin()->second, [](char byte) { return byte != 0; })) << "a silent take";
    // A bar is 105,840 frames at this tempo; one left at kBar's pace would have 88,200 and fail
    // the length check.
    const StereoSignal mix = Decode(folder + "/First.wav");
    // One bar of four beats at 100 to the minute.
    EXPECT_GE(mix.Frames(), kSecond * 24 / 10);
    EXPECT_GT(mix.Peak(), kSilent);
}

} // namespace
} // namespace marrowfen::test
