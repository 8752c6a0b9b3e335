/*
 * Plays the built demo session and metronome sounds through the engine and judges them by
 * loudness, peak and timing, since their exact samples are not fixed here. The fixture copies the
 * session to where the drum machine finds it and gathers the names of the grooves. Tests choose a
 * part and an intensity, call Play for a span from the downbeat, and measure slices of what comes
 * back.
 */
#include "DrumRig.h"
#include "backing/drums/DMetronome.h"
#include "foundation/files/DPath.h"
#include "foundation/files/DSearchPath.h"
#include "support/TestEnvironment.h"

#include <numeric>

// The session and the metronome sounds that the build makes, as the engine plays them.

namespace marrowfen::test {
namespace {

constexpr size_t kBeatFrames = 22050;

// Gives the mean power over both sides, with 0 for a constant signal of 1 and about -6 for one of
// 0.5. Silence gives minus infinity, so it fails any test for a least loudness. The 0.0 makes the
// sum run in double. The signal must not be empty.
double Decibels(const StereoSignal& signal)
{
    const auto energy = [](const std::vector<float>& side) {
        return std::inner_product(side.begin(), side.end(), side.begin(), 0.0);
    };
    return 10 * std::log10((energy(signal.left) + energy(signal.right)) / (2.0 * signal.Frames()));
}

class ShippedDrums : public testing::Test, public DrumRig {
protected:
    ShippedDrums()
    {
        // A constructor cannot use the ASSERT macros, as they return from the function, so a
        // failed copy is only recorded here.
        EXPECT_TRUE(DPath::Copy(BuildFolder() + "/Resources/drummers/Demo.mrd", PulseSessionFolder() + "Shipped.mrd"));
        bay.DrummerNode().SetValue("Shipped");
        FinishLoading();
        bay.PartNode().GetChoices(grooves);
        // The count-in is no groove with levels and fills, so it is kept out of the loops and has
        // a test of its own.
        std::erase(grooves, "Count In");
    }

    StereoSignal Play(int64_t bars, int64_t beats)
    {
        Transport().SetLength(bars);
        // Also waits for any part or intensity the test set just before the call. The position
        // goes back to 0 each time, so the slices can count from the downbeat.
        FinishLoading();
        Transport().SetTickPosition(0);
        Transport().Play();
        StereoSignal heard = Render(static_cast<size_t>(beats * FramesPerBeat()));
        Transport().Stop();
        return heard;
    }

    DDrummerBay& bay = AddDrumMachine();
    DStringList grooves;
};

TEST_F(ShippedDrums, EveryGrooveHasThreeLevelsAndFills)
{
    ASSERT_GE(grooves.size(), 7u);
    EXPECT_EQ(bay.PartNode().GetValue(), grooves.back()) << "the default is a groove";
    EXPECT_NE(bay.ScreenNode().Value(), "");

    for (const std::string& groove : grooves) {
        bay.PartNode().SetValue(groove);
        // Starts afresh for each groove. Each intensity must then be more than 1.5 dB louder than
        // the one before, and the softest must be above -58.5 dB.
        double quieter = -60;
        for (const float intensity : {1, 50, 100}) {
            SCOPED_TRACE(testing::Message() << groove << " at " << intensity);
            Set(bay, "drummer.Intensity", intensity);
            const StereoSignal plain = Play(1, 8);
            EXPECT_GT(Decibels(plain), quieter + 1.5);
            quieter = Decibels(plain);

            // A riff of one bar has no fills, so plain is pure groove. In two bars the second is
            // the last and holds the fill, so beats 4 to 7 of both are compared.
            const StereoSignal fill = Play(2, 8).Slice(4 * kBeatFrames, 4 * kBeatFrames);
            EXPECT_FALSE(fill == plain.Slice(4 * kBeatFrames, 4 * kBeatFrames));
            EXPECT_GT(Decibels(fill), quieter - 6) << "a fill is no gap";
        }
    }
}

TEST_F(ShippedDrums, NoGrooveClipsAtItsDefaultGain)
{
    Set(bay, "drummer.Variation", 1.5f);
    // A fixed seed makes the random fills, and so the peaks, the same on each run.
    bay.GetDrummer()->SeedFills(3);
    for (const std::string& groove : grooves) {
        bay.PartNode().SetValue(groove);
        for (const float intensity : {50, 100}) {
            Set(bay, "drummer.Intensity", intensity);
            for (const int64_t tempo : {60000, 120000, 173000, 240000}) {
                Transport().SetTempo(tempo);
                // Twenty beats take in the whole riff of four bars, its closing fill and the first
                // bar of the next pass. At the faster tempos the hits ring into each other more.
                EXPECT_LT(Play(4, 20).Peak(), 1.0f) << groove << " at " << intensity << " and " << tempo;
            }
        }
    }
}

TEST_F(ShippedDrums, ACrashRingsOnPastTheHitsThatFollowIt)
{
    bay.PartNode().SetValue("Straight Rock");
    Set(bay, "drummer.Intensity", 100);
    Play(4, 1);
    const StereoSignal afterTheStop = Render(3 * kBeatFrames);
    // This slice begins two beats after the stop, so what is heard in it is the ringing of hits
    // already struck.
    EXPECT_GT(Decibels(afterTheStop.Slice(2 * kBeatFrames, kBeatFrames)), -60);
}

/// The first frame from which on something louder than what came before is heard.
size_t Onset(const StereoSignal& signal, size_t beatFrame)
{
    // The level before the beat is taken from 200 to 100 frames ahead of it, and the search starts
    // 100 ahead, so an early hit is found too. The threshold is four times that level but at least
    // 0.01: 0.02 before asks for 0.08. The beat must be at least 200 frames in, or the unsigned
    // subtraction wraps. With no onset the result is the length of the signal.
    constexpr size_t kLookBack = 200;
    const float before = signal.Slice(beatFrame - kLookBack, kLookBack / 2).Peak();
    size_t frame = beatFrame - kLookBack / 2;
    while (frame < signal.Frames() && std::abs(signal.left[frame]) < std::max(4 * before, 0.01f))
        ++frame;
    return frame;
}

TEST_F(ShippedDrums, TheCountInSoundsOnEveryBeatOfBothBars)
{
    // Counted in frames: at 44100 frames a second, 44 are about a millisecond.
    constexpr double kMillisecond = 44;
    bay.PartNode().SetValue("Count In");
    for (const int64_t tempo : {60000, 120000, 173000}) {
        Transport().SetTempo(tempo);
        const StereoSignal heard = Play(2, 8);
        // Beat 0 is left out because Onset needs 200 frames before the beat.
        for (int beat = 1; beat < 8; ++beat) {
            const auto due = static_cast<size_t>(beat * FramesPerBeat());
            EXPECT_NEAR(Onset(heard, due), due, kMillisecond) << "beat " << beat << " at " << tempo;
        }
    }
}

TEST_F(ShippedDrums, EveryMetronomeSoundHasAClickAndALouderAccent)
{
    DSearchPath::Get(kSearchPathMetronomes)->AddFolder(BuildFolder() + "/Resources/metronomes.dat?");
    auto& metronome = Add<DMetronome>("metronome");
    metronome.Watch(&metronome, &Transport());
    ConnectOutput("metronome", "output0", "output1");

    for (const char* sound : {"Click", "Cowbell", "Hi-Hat"}) {
        metronome.PartNode().SetValue(sound);
        const StereoSignal heard = Play(2, 8);
        // Beat 4 opens the second bar, so it carries the accent, and beat 5 is an ordinary click.
        const StereoSignal accent = heard.Slice(4 * kBeatFrames, kBeatFrames);
        const StereoSignal click = heard.Slice(5 * kBeatFrames, kBeatFrames);
        // Needed besides the comparison below, which a silent click would pass.
        EXPECT_GT(click.Peak(), 0.05f) << sound;
        EXPECT_GT(Decibels(accent), Decibels(click) + 1) << sound;
        EXPECT_LT(heard.Peak(), 1.0f) << sound;
    }
}

} // namespace
} // namespace marrowfen::test
