// The "openriff" command in the whole application, with a stand-in recorder on the network.

#include "app/Settings.h"
#include "riffs/DRiffBay.h"
#include "riffs/recorder/DRiffRecorderBay.h"
#include "riffs/song/DRiffSwitcher.h"
#include "screens/ScreensMessages.h"
#include "screens/dialogs/DiOSDeviceImportDialog.h"
#include "support/TestEnvironment.h"
#include "support/app/LocalNetwork.h"
#include "support/app/StandInServices.h"
#include "support/app/StudioFixture.h"
#include "support/backing/WaveBytes.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

constexpr char kQuestion[] = "will be placed on the Song Layer";

class MobileImport : public StudioFixture {
protected:
    void SetUp() override
    {
        if (!mNetwork.Exists())
            GTEST_SKIP() << LocalNetwork::kNotPermitted;
        mNetwork.Announce("Ada's Tapequad", mDevice.Port());
        Launch();
    }

    // An empty complaint means that the import should succeed, and then no third dialog is
    // expected. The dialogs are set up first, because it is the command that brings them up.
    void Import(const std::string& complaint = {})
    {
        ExpectDialog(kQuestion);
        ExpectDialog("Import", kButtonOK,
                     [](DGenericDialog& dialog) { dialog.SetValue(DiOSDeviceImportDialog::kSongChoice, 1); });
        if (!complaint.empty())
            ExpectDialog(complaint);
        Command(kCmdOpenRiff);
    }

    // The level is the sample value that the device recorded. Two 16-bit copies of it fill the
    // four bytes compared, so 9000 where 4000 was before proves that the track was replaced.
    void ExpectSongLayersAt(int16_t level)
    {
        const DRiffBay& riff = *Switcher().GetSongLayersRiff();
        std::vector<unsigned> layers;
        riff.GetRecorder()->GetActiveLayers(layers);
        EXPECT_THAT(layers, testing::ElementsAre(0, 2));
        EXPECT_EQ(riff.GetRecordedLength(), StandInDevice::kFrames);
        EXPECT_EQ(ReadFile(riff.GetFolder() + "track_3.psi").substr(0, 4), Bytes(level, level));
    }

    LocalNetwork mNetwork;
    StandInDevice mDevice;
};

TEST_F(MobileImport, ADiscoveredSongBecomesTheSongLayers)
{
    ExpectDialog(kQuestion, kButtonNo);
    Command(kCmdOpenRiff);
    EXPECT_FALSE(App().IsModified() || UserSettings()->Has(kPrefOwnsMobileDevice));

    Import();
    ExpectSongLayersAt(4000);
    // The tempo counts thousandths of a beat per minute, so this is 90 beats per minute.
    EXPECT_EQ(Switcher().GetSongLayersRiff()->GetTransport()->GetTempo(), 90'000);
    EXPECT_TRUE(App().IsModified() && UserSettings()->Has(kPrefOwnsMobileDevice));

    // The files that are replaced now are open, and have the names of the new ones.
    mDevice.Record(9000);
    Import();
    ExpectSongLayersAt(9000);

    // Saving, clearing and opening again shows that the layers are kept in the song file and not
    // just in the running session.
    const std::string song = MakeScratchFolder() + "/Imported.fgs";
    ExpectFileDialog("Save Song", song);
    Command(kCmdSaveSongAs);
    Command(kCmdNewSong);
    ExpectFileDialog("Open", song);
    Command(kCmdOpenSong);
    ExpectSongLayersAt(9000);
}

TEST_F(MobileImport, AnImportThatFailsSaysSoAndLeavesTheSongLayers)
{
    Import();
    // Cleared after the good import, so that the last check sees only what the failed ones do.
    App().ClearModified();
    mDevice.Record(9000);

    const std::string track = StandInDevice::Track(9000);
    const std::string head = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(track.size()) + "\r\n\r\n";
    // A body cut in half under its full length, a body of the right length that is no wave file,
    // and no file at all.
    for (const std::string& answer : {head + track.substr(0, track.size() / 2), head + std::string(track.size(), 'x'),
                                      std::string("HTTP/1.0 404 Not Found\r\n\r\n")}) {
        mDevice.ServeRaw("/Porch Song/track_3.wav", answer);
        Import("check your WiFi connection");
        ExpectSongLayersAt(4000);
    }

    const std::pair<std::string, std::string> silent = {"data", "<integer>0</integer>"};
    mDevice.Serve("/Porch Song/song.plist", PropertyList({silent, silent, silent, silent}));
    Import("nothing recorded");
    ExpectSongLayersAt(4000);
    EXPECT_FALSE(App().IsModified());
}

} // namespace
} // namespace marrowfen::test
