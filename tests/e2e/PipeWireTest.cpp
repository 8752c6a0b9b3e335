#include "e2e/fixture/SongContents.h"
#include "e2e/fixture/Studio.h"
#include "support/TestEnvironment.h"
#include "support/engine/PipeWireServer.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace marrowfen::test {
namespace {

/// Records one take of the drummer, as it comes back over the card's cable, and gives the song that holds it.
std::string RecordTheDrummer(Studio& studio)
{
    studio.Launch();
    studio.EnterNumber("riffrecorder.Length", 1);
    studio.Switch("riffrecorder.SingleShotRecord", true);
    studio.Click("riffrecorder.Record");
    studio.WaitUntilLit("riffrecorder.Play");
    studio.Switch("riffrecorder.Stop", true);
    studio.WaitFor("the new layer", [&] { return studio.LayerCount() > 0; });
    studio.WaitUntilReady();
    const std::string song = MakeScratchFolder() + "/Drums.fgs";
    studio.SaveAs(song);
    studio.Quit();
    return song;
}

bool HoldsSound(const std::string& take)
{
    return std::ranges::any_of(take, [](char byte) { return byte != 0; });
}

TEST(PipeWire, AFreshStartPlaysAndRecordsThroughAlsasDefaultAtASizeThatCanBeMonitored)
{
    PipeWireServer server;
    Studio studio(AudioSystem::AsSetUp);
    const std::string song = RecordTheDrummer(studio);

    const std::string log = studio.Process().Log();
    EXPECT_THAT(log, testing::HasSubstr("SET DEVICE device = Default ALSA Output (currently PipeWire"));
    EXPECT_THAT(log, testing::HasSubstr("ALSA DUPLEX default: periods of 128 frames"));
    const auto takes = TakesOf(song);
    ASSERT_EQ(takes.size(), 1u);
    EXPECT_TRUE(HoldsSound(takes.begin()->second)) << "the drummer did not come back";
}

// Without the cable only the monitor of the card's output carries the drummer, and a take of it would be silent.
TEST(PipeWire, ThroughItsJackTheCardRecordsFromItsCapturePortsAndNotFromTheMonitorOfItsOutput)
{
    for (const bool cable : {true, false}) {
        SCOPED_TRACE(cable ? "with the cable" : "without it");
        PipeWireServer server(cable);
        PipeWireServer::ServeJackClients();
        Studio studio(AudioSystem::AsSetUp);
        Studio::ChooseDevice(PipeWireServer::kCardDeviceName);
        const std::string song = RecordTheDrummer(studio);

        EXPECT_THAT(studio.Process().Log(),
                    testing::HasSubstr(std::string("SET DEVICE device = ") + PipeWireServer::kCardDeviceName));
        const auto takes = TakesOf(song);
        ASSERT_EQ(takes.size(), 1u);
        EXPECT_EQ(HoldsSound(takes.begin()->second), cable);
    }
}

} // namespace
} // namespace marrowfen::test
