// The "songbeam" command in the whole application, against a stand-in server.

#include "foundation/StringUtilities.h"
#include "riffs/DRiffBay.h"
#include "riffs/song/DRiffSwitcher.h"
#include "screens/ScreensMessages.h"
#include "screens/dialogs/DSongbeamDialog.h"
#include "support/TestEnvironment.h"
#include "support/app/StandInServices.h"
#include "support/app/StudioFixture.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

using testing::HasSubstr;
using enum DSongbeamDialog::Control;

constexpr char kNoServer[] = "Cannot connect to the Songbeamer server";

class Publishing : public StudioFixture {
protected:
    // The take is placed in the song from its start and at its full length. Without such an edit
    // the command ends with a complaint that the song has no riffs. mSongFrames keeps the length,
    // to be compared with the mix that arrives.
    void LaunchWithSong()
    {
        Launch();
        RecordTake();
        mSongFrames = CurrentRiff().GetTransport()->LengthInSamples();
        App().SendMessage(&Switcher(),
                          MakeMessage(kMsgAddSongEdit,
                                      {{kKeyRiff, &CurrentRiff()}, {kKeyEditStart, 0}, {kKeyEditLength, mSongFrames}}));
    }

    void ExpectSignIn(const std::string& password = StandInPublisher::kPassword)
    {
        // The password is captured by value, because the dialog is filled in after this method has
        // returned and a reference to the default argument would then be dangling.
        ExpectDialog("Songbeam", kButtonOK, [password](DGenericDialog& dialog) {
            dialog.SetText(kTitle, "Porch Song");
            // These choices reach the server as words: licence 2 as "Share alike" and destination
            // 1 as "The radio".
            dialog.SetValue(kLicence, 2);
            dialog.SetValue(kDestination, 1);
            dialog.SetText(kPassword, password);
        });
    }

    /// Nothing of the publication is left, and the song records and saves.
    void ExpectStudioAsBefore()
    {
        EXPECT_EQ(App().FindChild("songbeamer"), nullptr);
        EXPECT_EQ(RunCommand("find " + HomeFolder() + " -name '*.ogg' -o -name '*.fgm'").output, "");
        // Recording and saving once more shows that the sound and the work folder have been handed
        // back, which the absence of leftovers alone would not.
        RecordTake();
        ExpectFileDialog("Save Song", MakeScratchFolder() + "/After.fgs");
        Command(kCmdSaveSongAs);
        EXPECT_FALSE(App().IsModified());
    }

    // Zero until LaunchWithSong has run.
    int64_t mSongFrames = 0;
};

TEST_F(Publishing, TheMixArrivesWithItsArchiveAndMetadata)
{
    StandInPublisher server;
    LaunchWithSong();
    // One command covers both attempts: a refused password brings the sign-in dialog back instead
    // of ending the publication.
    ExpectSignIn("mistyped");
    ExpectDialog("authentication failed");
    ExpectSignIn();
    Command(kCmdSongbeam);

    const auto descriptions = server.Calls("file_meta");
    // A single description, so the mistyped attempt got no further than the sign-in.
    ASSERT_EQ(descriptions.size(), 1u);
    // The first element names its type because a nested braced list has none to deduce, and the
    // others take theirs from it.
    for (const auto& [key, value] : {std::pair{"Title", "Porch Song"},
                                     {"Creator", "ada"},
                                     {"Genre", "rock"},
                                     {"License", "Share alike"},
                                     {"Station", "The radio"}})
        EXPECT_EQ(descriptions[0]->StringOr(key), value);

    const auto uploads = server.Uploads();
    // An assertion that stops the test, since both uploads are indexed below. The archive comes
    // first and the mix second.
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_TRUE(uploads[0].complete && uploads[1].complete);
    const std::string folder = MakeScratchFolder();
    const auto run = [&](const std::string& command) { return RunCommand("cd " + folder + " && " + command); };
    WriteFile(folder + "/archive", uploads[0].bytes);
    WriteFile(folder + "/mix", uploads[1].bytes);

    // The listing has one name to a line, and their order in the archive does not matter. Besides
    // the song there is one file for the tape riff and one for the riff that was recorded.
    EXPECT_THAT(Tokenize(run("unzip -Z1 archive").output, '\n'),
                testing::UnorderedElementsAre("song.sng", "riffs/TAPERIFF/TAPERIFF.rif",
                                              Format("riffs/%s/%s.rif", CurrentRiff().Name(), CurrentRiff().Name())));
    EXPECT_THAT(run("vorbiscomment -l mix").output,
                testing::AllOf(HasSubstr("GENRE=Rock"), HasSubstr("under http://licences.test/share verify at http")));
    ASSERT_EQ(run("oggdec -Q -R -o samples mix").status, 0);
    const std::string samples = ReadFile(folder + "/samples");
    // The decoder writes raw 16-bit samples without a header, so a stereo frame takes 4 bytes: one
    // second of 44100 frames is 176400 bytes. The mix may be longer than the song but not shorter.
    EXPECT_GE(std::ssize(samples), mSongFrames * 4);
    // A mix of the right length could still be silent, and then each of its bytes would be zero.
    EXPECT_NE(samples.find_first_not_of('\0'), samples.npos) << "the drummer is missing";

    ExpectStudioAsBefore();
    // Lists the files under the home folder that contain the password as plain text, which should
    // be none.
    EXPECT_EQ(RunCommand(Format("grep -rlF %s %s", server.kPassword, HomeFolder())).output, "");
}

TEST_F(Publishing, EndsAtOnceWithoutASongOrAServer)
{
    WriteServiceSettings({});
    Launch();
    // No server is set at this point either, so this complaint shows that the song is checked
    // before the server.
    ExpectDialog("There are no Riffs in the Song");
    Command(kCmdSongbeam);

    App().SendMessage(
        &Switcher(),
        MakeMessage(kMsgAddSongEdit, {{kKeyRiff, &CurrentRiff()}, {kKeyEditStart, 0}, {kKeyEditLength, 44100}}));
    // Where none is named, it says where to name one, rather than that the one named is out of reach.
    ExpectDialog("No Songbeam server is set");
    Command(kCmdSongbeam);

    // The server appears while the application is running and the next command already finds it,
    // so its address is not fixed at launch.
    StandInPublisher server;
    ExpectDialog("Songbeam", kButtonCancel);
    Command(kCmdSongbeam);
    EXPECT_EQ(App().FindChild("songbeamer"), nullptr);
    EXPECT_THAT(server.Calls("file_meta"), testing::IsEmpty());
}

TEST_F(Publishing, AServerThatFailsAtAnyPointIsReportedAndTheStudioGoesOn)
{
    enum class Fault { HangsUp, TalksGarbage, Refuses };
    // The frames of an upload name no procedure.
    static constexpr char kUpload[] = "";
    // In the order of a publication: the options are fetched before the sign-in dialog, then the
    // description is sent, then the files.
    constexpr std::pair<const char*, Fault> kCases[] = {
        {"songbeam_msg", Fault::TalksGarbage},
        {"file_meta", Fault::HangsUp},
        {"file_meta", Fault::Refuses},
        {kUpload, Fault::HangsUp},
        {kUpload, Fault::Refuses},
    };

    // One launch serves all the cases, so each also depends on the one before having left the
    // studio in order.
    LaunchWithSong();
    for (const auto& failure : kCases) {
        const std::string procedure = failure.first;
        SCOPED_TRACE(Format("%s, fault %d", procedure, static_cast<int>(failure.second)));
        StandInPublisher server;
        server.OnCall(procedure, [&](const DMessagePtr&) -> DMessagePtr {
            // Of the two uploads, it is the mix that fails.
            if (procedure == kUpload && server.Uploads().size() < 2)
                return MakeMessage();
            if (failure.second == Fault::Refuses)
                return MakeMessage(kMsgData, {{kKeyCallStatus, kStatusError}});
            if (failure.second == Fault::TalksGarbage)
                server.SendRaw("HTTP/1.0 400 Bad Request\r\n\r\n");
            else
                server.DropClients();
            // Hanging up or sending garbage takes the place of an answer, so none is given
            // besides.
            return nullptr;
        });
        // When the options cannot be fetched, the sign-in dialog does not come up, and expecting
        // it would be wrong.
        if (procedure != "songbeam_msg")
            ExpectSignIn();
        ExpectDialog(kNoServer);
        Command(kCmdSongbeam);
        ExpectStudioAsBefore();
    }
}

// A server that never answers holds up neither the window nor the sound, and the command given again calls it off.
TEST_F(Publishing, ASilentServerLeavesTheWindowFreeAndTheCommandAgainCallsItOff)
{
    StandInPublisher server;
    LaunchWithSong();
    server.OnCall("songbeam_msg", [](const DMessagePtr&) -> DMessagePtr { return nullptr; });
    App().SendMessage(&App(), MakeCommand(kCmdSongbeam));
    // Only when the call has arrived is the command known to be waiting for an answer, which the
    // next steps rely on.
    ASSERT_TRUE(PumpUntil([&] { return !server.Calls("songbeam_msg").empty(); }));

    bool handled = false;
    // The job runs on the main thread, so it is handled within the limit only if that thread is
    // not held up by the call.
    App().Post([&] { handled = true; });
    EXPECT_TRUE(PumpUntil([&] { return handled; }, 1000)) << "the main thread waits for the server";
    Command(kCmdSongbeam);
    EXPECT_EQ(App().FindChild("songbeamer"), nullptr);
    ExpectStudioAsBefore();
}

TEST_F(Publishing, TheLaunchNoticeIsOfferedOnceAndHearsOfACrash)
{
    // No service is set for the first run, so its launch asks nobody and the web server sees just
    // the second one.
    WriteServiceSettings({});
    Launch();
    RecordTake();
    // Leaves the recording behind as a crash would. The next launch therefore offers to recover it
    // and adds "rcs=true" to its request.
    Abandon();

    StandInWebServer web;
    web.Serve("/appservice/fretgrove/launch/",
              MakeMessage(kMsgData, {{"message", "Read the news?"}, {"url", "http://web.test/"}})->ToMetaText());
    WriteServiceSettings({{"hostname", web.Host()}});
    ExpectDialog("recover");
    ExpectDialog("Read the news?", kButtonNo);
    Launch();
    App().ClearModified();
    Command(kCmdNewSong);
    // Exactly one request in all, so the new song did not ask for the notice again.
    EXPECT_THAT(web.Requests(), testing::ElementsAre(testing::EndsWith("&rcs=true")));
}

} // namespace
} // namespace marrowfen::test
