#include "e2e/fixture/Loopback.h"
#include "support/TestEnvironment.h"

#include <gmock/gmock.h>

#include <algorithm>

// A musician on a PipeWire desktop who starts the program with nothing set: it plays at the graph's pace through
// PipeWire's JACK interface, which it finds itself, and places every take where it was played.

namespace marrowfen::test {
namespace {

/// What the card's converters add to each round trip, on top of the graph's cycle.
constexpr int kConverterFrames = 97;
constexpr size_t kBar = 88'200;
constexpr size_t kSecond = 44'100;
constexpr char kPipeWireRoad[] = "SET DEVICE device = PipeWire (JACK)";

/// How late each bar of the take lies, leaving out its first and last eighth, where a change of quantum may fall.
std::vector<int> OffsetsOfEachBar(const EchoedTake& echo)
{
    std::vector<int> offsets;
    for (size_t bar = 0; bar < echo.take.size() / kBar; ++bar)
        offsets.push_back(OffsetOf(echo, bar * kBar + kBar / 8, (bar + 1) * kBar - kBar / 8));
    return offsets;
}

const auto kInPlace = testing::Each(testing::AllOf(testing::Ge(-1), testing::Le(1)));

class PipeWireQuantum : public testing::TestWithParam<int> {};

TEST_P(PipeWireQuantum, AFreshStartTakesPipeWiresJackAndPlacesEachPassOfATakeWhereItWasPlayed)
{
    Studio studio(Studio::OnPipeWire{.converterFrames = kConverterFrames});
    studio.PipeWire().ForceQuantum(GetParam());
    const EchoedTake echo = RecordTheDrummer(studio, 3);

    EXPECT_EQ(studio.Process().CountInLog(kPipeWireRoad), 1);
    EXPECT_THAT(studio.Process().Log(), testing::HasSubstr("blocks of " + std::to_string(GetParam()) + " frames"));
    ASSERT_EQ(echo.take.size(), 3 * kBar);
    EXPECT_THAT(OffsetsOfEachBar(echo), kInPlace);
}

INSTANTIATE_TEST_SUITE_P(Quanta, PipeWireQuantum, testing::Values(128, 1024));

TEST(PipeWire, ATakeStaysWhereItWasPlayedWhileAnotherProgramChangesTheQuantum)
{
    Studio studio(Studio::OnPipeWire{.converterFrames = kConverterFrames});
    PipeWireServer& desktop = studio.PipeWire();
    desktop.ForceQuantum(128);
    JackProbe& loopback = studio.Interface();
    const EchoedTake echo = RecordTheDrummer(studio, 3, [&] {
        loopback.ClearRecording();
        ASSERT_TRUE(loopback.WaitForFrames(kBar));
        desktop.ForceQuantum(1024);
        ASSERT_TRUE(loopback.WaitForFrames(kBar));
        desktop.ForceQuantum(256);
    });

    ASSERT_EQ(echo.take.size(), 3 * kBar);
    EXPECT_THAT(OffsetsOfEachBar(echo), kInPlace);
}

// Desktop programs ask for one quantum after another, and each holds it for as long as it plays.
TEST(PipeWire, TwentyChangesOfTheQuantumLeaveTheProgramPlayingAndATakeAfterThemInPlace)
{
    constexpr int kChanges[] = {256, 1024, 2048, 1024, 256,  128,  256, 1024, 2048, 1024,
                                256, 128,  256,  1024, 2048, 1024, 256, 128,  256,  128};
    constexpr size_t kHeld = 10 * kSecond;
    Studio studio(Studio::OnPipeWire{.converterFrames = kConverterFrames});
    PipeWireServer& desktop = studio.PipeWire();
    desktop.ForceQuantum(128);
    JackProbe& loopback = studio.Interface();
    studio.Launch();
    studio.EnterNumber("riffrecorder.Length", 1);
    studio.Switch("riffrecorder.Play", true);
    studio.WaitFor("the drummer", [&] { return loopback.WaitForFrames(kBar) && loopback.Recording().Peak() > 0.05f; });

    for (const int quantum : kChanges) {
        SCOPED_TRACE("at a quantum of " + std::to_string(quantum));
        desktop.ForceQuantum(quantum);
        loopback.ClearRecording();
        // Counted in the graph's own frames, which also proves that it ran.
        ASSERT_TRUE(loopback.WaitForFrames(kHeld));
        ASSERT_TRUE(studio.Process().IsRunning());
        EXPECT_GT(loopback.Recording().Slice(kHeld - kBar, kBar).Peak(), 0.05f) << "the drummer fell silent";
    }
    studio.Switch("riffrecorder.Stop", true);
    studio.WaitUntilReady();
    studio.RecordATake();
    const EchoedTake echo = MixDownWithoutTheTake(studio);

    ASSERT_EQ(echo.take.size(), kBar);
    EXPECT_THAT(OffsetsOfEachBar(echo), kInPlace);
}

TEST(PipeWire, AProgramStartedBeforePipeWireTakesItUpWhenItComes)
{
    Studio studio(Studio::OnPipeWire{.converterFrames = kConverterFrames, .start = PipeWireStart::Later});
    studio.Launch();
    EXPECT_EQ(studio.Process().CountInLog("USING SILENT DRIVER"), 1);
    studio.StartPipeWire();
    studio.WaitForLog(kPipeWireRoad);
    studio.WaitUntilReady();

    studio.Switch("riffrecorder.Play", true);
    JackProbe& loopback = studio.Interface();
    loopback.ClearRecording();
    ASSERT_TRUE(loopback.WaitForFrames(kBar));
    EXPECT_GT(loopback.Recording().Peak(), 0.05f) << "the drummer was not heard";
    studio.Switch("riffrecorder.Stop", true);
    studio.Quit();
}

// PipeWire lists what the card plays as ports of the card too, and a take of those would hold the program's own output.
TEST(PipeWire, TheCardRecordsFromItsCapturePortsAndNotFromTheMonitorOfItsOutput)
{
    const PipeWireServer desktop(/*cable=*/false);
    Studio studio(AudioSystem::AsSetUp);
    studio.Launch();
    studio.EnterNumber("riffrecorder.Length", 1);
    studio.RecordATake();
    const std::vector<float> take = studio.SaveTheTake(MakeScratchFolder() + "/Drums.fgs");
    studio.Quit();

    EXPECT_EQ(studio.Process().CountInLog(kPipeWireRoad), 1);
    EXPECT_TRUE(std::ranges::all_of(take, [](float sample) { return sample == 0; }));
}

} // namespace
} // namespace marrowfen::test
