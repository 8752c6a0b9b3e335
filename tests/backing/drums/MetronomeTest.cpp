/*
 * Checks that the metronome clicks on each beat of the time signature and accents the first beat
 * of the bar, through loops, cued starts, stops and power changes. Each test plays a Clicker,
 * whose parts are made of pulses with one level for the click and another for the accent, so the
 * level heard tells which it was. The last tests swap the part by name and check the status
 * messages and the heap use of the audio thread.
 */
#include "DrumRig.h"
#include "backing/BackingMessages.h"
#include "backing/drums/DMetronome.h"
#include "foundation/files/DSearchPath.h"
#include "support/TestEnvironment.h"

namespace marrowfen::test {
namespace {

constexpr int kClick = 10;
constexpr int kAccent = 40;

// The folder of parts has to be on the search path before a name is set on PartNode, so
// AddMetronome registers it while the reference is being initialised. It may run that early
// because it uses only the finished DrumRig base and no member of Clicker.
struct Clicker : DrumRig {
    explicit Clicker(int blockFrames = 256) : DrumRig(blockFrames), metronome(AddMetronome())
    {
        metronome.Watch(&metronome, &Transport());
        ConnectOutput("metronome", "output0", "output1");
        Transport().SetLength(2);
        metronome.PartNode().SetValue("Pulse");
        FinishLoading();
    }

    DMetronome& AddMetronome()
    {
        const std::string folder = MakeScratchFolder();
        // The accent is stored as the "fill" section of a part, and the click as its ordinary
        // section.
        WritePulseParts(folder, {{"Pulse", {{kClick}, {kAccent, 50, "fill"}}}, {"Soft", {{3}, {5, 50, "fill"}}}});
        DSearchPath::Get(kSearchPathMetronomes)->AddFolder(folder + '/');
        return Add<DMetronome>("metronome");
    }

    DMetronome& metronome;
};

TEST(Metronome, AccentsEachBarOnceInEveryTimeSignature)
{
    struct Case {
        int numerator, denominator, blockFrames;
    };
    for (const Case test : {Case{4, 4, 256}, {3, 4, 441}, {6, 8, 64}, {7, 8, 4096}, {2, 2, 256}, {1, 4, 512}}) {
        SCOPED_TRACE(testing::Message() << test.numerator << '/' << test.denominator);
        Clicker rig(test.blockFrames);
        rig.Transport().SetTimeSignature(test.numerator, test.denominator);
        // A beat is one unit of the denominator: 11025 frames in 6/8 and 44100 in 2/2. The
        // division is exact for each case, so no rounding enters the expected frames.
        const int framesPerBeat = 22050 * 4 / test.denominator;

        // Twice, since the first accent has to come again after a stop.
        for (int run = 0; run < 2; ++run) {
            const std::vector<Pulse> pulses = rig.PlayPulses(24.4);
            // The span holds 24 quarter notes, which is 24 * denominator / 4 beats, so 48 in 6/8.
            ASSERT_EQ(std::ssize(pulses), 6 * test.denominator);
            for (int beat = 0; beat < std::ssize(pulses); ++beat) {
                ASSERT_EQ(pulses[beat].frame, beat * framesPerBeat);
                ASSERT_EQ(pulses[beat].level, beat % test.numerator == 0 ? kAccent : kClick) << beat;
            }
        }
    }
}

TEST(Metronome, ARiffCuedAheadOfItsStartOpensWithOneAccent)
{
    Clicker rig;
    rig.Transport().SetSamplePosition(-232);
    rig.Transport().Play();
    const std::vector<Pulse> pulses = FindPulses(rig.Render(1000).left);
    ASSERT_EQ(pulses.size(), 1u);
    EXPECT_EQ(pulses[0].frame, 232);
    EXPECT_EQ(pulses[0].level, kAccent);
}

TEST(Metronome, GivesNoAccentAtTheEndOfARiffThatDoesNotLoop)
{
    Clicker rig(441);
    rig.Transport().SetLength(1);
    // The end at frame 88200 is exactly 200 blocks of 441, so it falls on a block edge, where the
    // next bar would have opened with an accent.
    rig.Transport().SetLoop(false);
    EXPECT_EQ(rig.PlayLevels(6), (Levels{kAccent, kClick, kClick, kClick, 0, 0}));
}

TEST(Metronome, SwitchedOnInMidBarItJoinsInOnItsOwnBeats)
{
    Clicker rig(225);
    const auto* light = rig.metronome.FindNode<DControlStringNode>("TempoLight");
    rig.metronome.SetPower(false);
    rig.Transport().SetTimeSignature(3, 8);
    rig.Transport().Play();
    EXPECT_EQ(rig.Render(4500).Peak(), 0);
    EXPECT_EQ(light->GetValue(), "Off");

    rig.metronome.SetPower(true);
    // The power comes on at frame 4500, within beat 0. Beats 1 and 2 are clicks, and beat 3 at
    // frame 33075 opens the next bar, so it is the accent. The beat after that lies beyond the
    // rendered span.
    const std::vector<Pulse> pulses = FindPulses(rig.Render(3 * 11025).left);
    EXPECT_EQ(light->GetValue(), "On");
    ASSERT_EQ(pulses.size(), 3u);
    EXPECT_EQ(pulses[0].frame, 11025 - 4500);
    EXPECT_EQ(pulses[0].level, kClick);
    EXPECT_EQ(pulses[2].level, kAccent);
}

TEST(Metronome, ASavedPartIsLoadedAndAnUnknownOneKeepsTheSound)
{
    Clicker rig;
    const DMessagePtr saved = MakeMessage();
    rig.metronome.WriteMeta(saved);
    EXPECT_EQ(rig.AppMessages().Last(kMsgPushStatus)->StringOr(kKeyStatus), "Loading Drummer Part:  Pulse");

    // Only "Soft" names a part that exists. The names after it must leave it sounding, including
    // the one that tries to step out of the folder.
    for (const char* name : {"Soft", "NONE", "Missing", "../Pulse"}) {
        rig.metronome.PartNode().SetValue(name);
        EXPECT_EQ(rig.PlayLevels(2), (Levels{5, 3})) << name;
    }
    rig.metronome.ReadMeta(saved);
    EXPECT_EQ(rig.PlayLevels(2), (Levels{kAccent, kClick}));
    // The three loads are Pulse in the Clicker, Soft, and Pulse again from the saved state. The
    // refused names push no status, and each push has its pop.
    EXPECT_EQ(rig.AppMessages().Count(kMsgPushStatus), 3u);
    EXPECT_EQ(rig.AppMessages().Count(kMsgPopStatus), 3u);
}

TEST(Metronome, ChoosingASoundWhilePlayingCostsTheAudioThreadNothingFromTheHeap)
{
    Clicker rig;
    rig.Transport().Play();
    rig.RunBlocks(4);
    for (const char* name : {"Soft", "Pulse", "Soft"})
        EXPECT_EQ(rig.AudioThreadHeapUseOf([&] { rig.metronome.PartNode().SetValue(name); }), HeapUse{}) << name;
    // Proves that the swaps took effect, as a change that was ignored would use no heap either.
    rig.Transport().Stop();
    EXPECT_EQ(rig.PlayLevels(2), (Levels{5, 3}));
}

} // namespace
} // namespace marrowfen::test
