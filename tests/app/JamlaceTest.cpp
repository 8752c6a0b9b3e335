#include "collaboration/DCollaborationTrackerClient.h"
#include "collaboration/DRiffBridge.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "foundation/parameters/DControlFloatNode.h"
#include "riffs/DRiffBay.h"
#include "riffs/layers/DRiffLayerBay.h"
#include "riffs/recorder/DRiffRecorderBay.h"
#include "riffs/song/DRiffSwitcher.h"
#include "screens/ScreensMessages.h"
#include "support/app/StandInJamlace.h"
#include "support/app/StudioFixture.h"

#include <gmock/gmock.h>

#include <fstream>

namespace marrowfen::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

constexpr char kLost[] = "Could not connect to server";
constexpr char kKept[] = "The song has been kept";
constexpr char kGain[] = "layer0.gain.gain";

class Jamlace : public StudioFixture {
protected:
    // The launch comes first, because the tracker client that is sent the password is looked up in
    // the running application.
    void SignIn()
    {
        Launch();
        DCollaborationTrackerClient* tracker = DCollaborationTrackerClient::Existing();
        App().SendMessage(tracker, MakeCommand(kCmdLogin, {{kKeyPassword, StandInJamlace::kPassword}}));
        ASSERT_TRUE(PumpUntil([&] { return tracker->IsAuthenticated(); }));
        Settle();
    }

    // Stops with the song sent but its end not announced, so the bridge is still synchronising.
    // The tests of a stalled or dropped server start from this state.
    void StartJoining()
    {
        SignIn();
        mService.Invite();
        ASSERT_TRUE(PumpUntil([&] { return mService.IsAskedForSong(); }));
        mService.SendSong();
    }

    void Join()
    {
        StartJoining();
        mService.EndSong();
        ASSERT_TRUE(PumpUntil([&] { return !DRiffBridge::Current()->IsSynchronising(); }));
        Settle();
    }

    /// Returns when all that the server has sent has been applied, and whatever that set off has reached it.
    void CatchUp()
    {
        // A musician's arrival serves as the marker: messages are taken in order, so once the
        // count rises, what was sent before it has been handled. The count is read afresh because
        // a test may call this several times: from 2 it waits for 3.
        const int musicians = DRiffBridge::Current()->MusicianCount();
        mServer.Send(MakeMessage(kMsgMusicianJoined, {{kKeyMusician, "cy"}}));
        ASSERT_TRUE(PumpUntil([&] { return DRiffBridge::Current()->MusicianCount() > musicians; }));
        Settle();
        // The call goes out behind the program's earlier messages and is answered by the server,
        // so any echo has arrived by the time it returns.
        DRiffBridge::Current()->CallRemote("ping", MakeMessage());
    }

    // A message that came before the call counts too, and the latest is returned. If none comes in
    // time, the test is marked failed and an empty message is returned, so that the caller reads
    // its fallbacks.
    DMessagePtr Await(int32_t what)
    {
        EXPECT_TRUE(PumpUntil([&] { return !mServer.Messages(what).empty(); })) << what;
        return mServer.Messages(what).empty() ? MakeMessage() : mServer.Messages(what).back();
    }

    /// The changes of one value that the server has been told of.
    std::vector<float> Reported(const std::string& key)
    {
        std::vector<float> values;
        // A change message may carry other values, so those without this key are passed over. The
        // rest keep their order of arrival, which lets a test see how often a value was reported.
        for (const DMessagePtr& change : mServer.Messages(kMsgValueChanged))
            if (const auto value = change->FindFloat(key))
                values.push_back(*value);
        return values;
    }

    std::vector<unsigned> Layers()
    {
        std::vector<unsigned> numbers;
        CurrentRiff().GetRecorder()->GetActiveLayers(numbers);
        return numbers;
    }

    int64_t SongLength()
    {
        DRiffPlaylist playlist;
        Switcher().CopySongPlaylist(playlist);
        return playlist.End();
    }

    // Looked up at each call, because the node belongs to the shared riff and exists once that has
    // been joined.
    DControlFloatNode& Gain() { return *App().FindNode<DControlFloatNode>(StandInJamlace::Key(kGain)); }

    void ExpectOwnSongAgain()
    {
        Settle();
        // The bridge goes before the player's own song is back, so both are waited for. The take
        // at the end shows that the recorder works again.
        ASSERT_TRUE(PumpUntil([&] { return !DRiffBridge::Current() && Switcher().GetCurrentRiff(); }));
        Settle();
        EXPECT_THAT(Title(), Not(HasSubstr("Jamlace")));
        EXPECT_FALSE(App().IsLoadingSong());
        RecordTake();
    }

    /// Gives the reply that the server has held back.
    DMessagePtr RecordUnconfirmedTake()
    {
        Join();
        // The end of a file names no procedure.
        mServer.OnCall("", [](const DMessagePtr&) { return nullptr; });
        // With no reply to the end of its file, this take's upload stays unconfirmed.
        RecordTake();
        // A reply finds its call by the id, so this one is made from the end-of-file message that
        // the server received. The caller decides whether and when to send it.
        return MakeMessage(kMsgRemoteCall, {{kKeyCallId, Await(kMsgFileEnd)->Int64Or(kKeyCallId, 0)}});
    }

    static std::vector<std::string> SongsSetAside()
    {
        std::vector<std::string> files;
        DPath::Glob(GetSongsFolder() + "Unrecovered*", files);
        return files;
    }

    // Expects one song file set aside and opens it as a player would. The list must not be empty,
    // and its last number must be a take of one bar, as that layer's length is checked.
    void ExpectSongSetAside(const std::vector<unsigned>& layers)
    {
        ExpectOwnSongAgain();
        ASSERT_EQ(SongsSetAside().size(), 1u);
        // The take in ExpectOwnSongAgain has changed the song, and opening another must not stop
        // at a question about saving.
        App().ClearModified();
        Command(kCmdOpenSong, {{kKeyPath, SongsSetAside()[0]}});
        EXPECT_EQ(CurrentRiff().GetTitle(), "Verse");
        ASSERT_EQ(Layers(), layers);
        EXPECT_EQ(CurrentRiff().GetRecorder()->GetLayerSlot(layers.back())->length, StandInJamlace::kFramesInBar);
        EXPECT_EQ(SongLength(), 44'100);
    }

    StandInJamlace mService;
    // Refers into mService, so it has to be declared after it.
    StandInServer& mServer = mService.session;
};

TEST_F(Jamlace, OpensTheSharedSongAndLeavesItAtLogout)
{
    Join();
    EXPECT_EQ(Title(), "Fretgrove - Porch - Jamlace Active");
    EXPECT_EQ(CurrentRiff().GetTitle(), "Verse");
    EXPECT_EQ(CurrentRiff().GetCreator(), "bob");
    EXPECT_THAT(Layers(), ElementsAre(0));
    EXPECT_FALSE(CurrentRiff().GetLayer(0)->IsMuted());
    EXPECT_EQ(CurrentRiff().GetLayer(0)->GetCreator(), "bob");
    EXPECT_EQ(SongLength(), 44'100);
    EXPECT_FALSE(DRiffBridge::Current()->IsLoading());

    // Gives a late echo time to arrive, without which the empty lists below would prove little.
    CatchUp();
    for (const int32_t echo : {kMsgRiffAdded, kMsgLayerRecorded, kMsgSongPlaylistChanged, kMsgFileBegin})
        EXPECT_THAT(mServer.Messages(echo), IsEmpty()) << echo;

    App().SendMessage(DCollaborationTrackerClient::Existing(), MakeCommand(kCmdLogout));
    ExpectOwnSongAgain();
    // Leaving takes the riff out of this program, which must not be passed on as a removal for the
    // others.
    EXPECT_THAT(mServer.Messages(kMsgRiffRemoved), IsEmpty());
}

TEST_F(Jamlace, SendsATakeInItsReservedSlotAndAKnobChange)
{
    Join();
    RecordTake();
    // Bob's layer holds slot 0. The take goes to 10 and not to the next free slot, 1, so that two
    // musicians recording at once do not collide.
    EXPECT_THAT(Layers(), ElementsAre(0, 10));
    const DMessagePtr layer = Await(kMsgLayerRecorded);
    EXPECT_EQ(layer->Int64Or(kKeyLayerId, 0), 10);
    EXPECT_EQ(layer->StringOr(kKeyCreator), StandInJamlace::kAccount);
    EXPECT_TRUE(layer->Has(StandInJamlace::Key("layer10.title")));

    // The end of the file has to be in before the upload's bytes are read.
    Await(kMsgFileEnd);
    const StandInServer::Upload upload = mServer.Uploads().at(0);
    EXPECT_EQ(upload.header->StringOr(kKeyFileName), layer->StringOr(kKeyFileName));
    const std::string copy = App().GetSongWorkFolder() + "copy.wv";
    std::ofstream(copy, std::ios::binary) << upload.bytes;
    // The length is compared in bytes, hence the 44,100 frames times the size of a frame.
    EXPECT_EQ(OpenLayerFrames(copy)->GetLength(), 44'100 * LayerFormat{}.FrameSize());

    Gain().SetValue(0.25f);
    // Tells the node that the gesture is over, as letting go of a knob would. One report of 0.25
    // must result, not a second one for the release.
    App().SendMessage(&Gain(), MakeMessage(kMsgUserChangeEnded));
    ASSERT_TRUE(PumpUntil([&] { return !Reported(Gain().Path()).empty(); }));
    EXPECT_THAT(Reported(Gain().Path()), ElementsAre(0.25f));
}

TEST_F(Jamlace, TakesInOtherMusiciansChangesWithoutAnEcho)
{
    Join();
    mService.SendChange(kMsgValueChanged, {{Gain().Path(), 0.5f}});
    // Layer 1 gets its file before it is announced, layer 2 after being announced and renamed.
    // Both orders must end in a playable layer, and the new name must last.
    mService.SendChange(kMsgAddLayerRequest, {{kKeyLayerId, 1}});
    mService.SendLayerFile(1);
    mService.AnnounceLayer(1);
    mService.AnnounceLayer(2);
    mService.SendChange(kMsgValueChanged, {{StandInJamlace::Key("layer2.title"), "Renamed meanwhile"}});
    mService.SendLayerFile(2);
    // Slot 3 is asked for and given up before a file comes, so it must leave no layer behind.
    mService.SendChange(kMsgAddLayerRequest, {{kKeyLayerId, 3}});
    mService.SendChange(kMsgRemoveLayerRequest, {{kKeyLayerId, 3}, {kKeyClientId, kLocalOrigin}});
    // A file that cannot be read here must not cost Bob his layer.
    mService.SendChange(kMsgAddLayer, {{kKeyLayerId, 4}, {kKeyFileName, "riffs/riff7/bad.wv"}});
    mServer.SendFile("riffs/riff7/bad.wv", "no audio");
    mServer.Send(MakeMessage(kMsgServerSongPlaylist, {{"song.edit0.riff", "riff7"}, {"song.edit1.riff", "riff7"}}));
    CatchUp();
    EXPECT_EQ(Gain().GetValue(), 0.5f);
    EXPECT_THAT(Layers(), ElementsAre(0, 1, 2));
    EXPECT_EQ(CurrentRiff().GetLayer(2)->GetTitle(), "Renamed meanwhile");
    // The playlist names the one-bar riff twice, which makes 88,200 frames.
    EXPECT_EQ(SongLength(), 2 * 44'100);

    mService.SendChange(kMsgDeleteLayerRequest, {{kKeyLayerId, 1}});
    CatchUp();
    EXPECT_THAT(Layers(), ElementsAre(0, 2));
    EXPECT_THAT(Reported(Gain().Path()), IsEmpty());

    mService.SendChange(kMsgRiffRemoved, {});
    CatchUp();
    EXPECT_EQ(Switcher().GetRiffCount(), 0u);
    // This covers layer 4 as well: it is missing here, but the server must not hear that it was
    // removed.
    for (const int32_t echo : {kMsgLayerAdded, kMsgLayerRecorded, kMsgLayerRemoved, kMsgLayerDeleted, kMsgRiffRemoved,
                               kMsgSongPlaylistChanged, kMsgFileBegin})
        EXPECT_THAT(mServer.Messages(echo), IsEmpty()) << echo;
}

TEST_F(Jamlace, ChangesOverToALayerFileThatIsSentAgain)
{
    Join();
    // The reference is kept across the new file, so the test also relies on the slot being changed
    // in place, from 44,100 frames to 30,000.
    const DLayerSlot& slot = *CurrentRiff().GetRecorder()->GetLayerSlot(0);
    mService.SendLayerFile(0, 30'000);
    CatchUp();
    EXPECT_EQ(slot.length, 30'000);
}

TEST_F(Jamlace, ExchangesBackupPresets)
{
    Join();
    const std::string power = StandInJamlace::Key("metronome.power");
    // The preset's values start with PRESET, and must reach the server under the shared riff's
    // path.
    CurrentRiff().ApplyBackup(MakeMessage(kMsgData, {{"PRESET.metronome.power", kSwitchOff}}));
    EXPECT_EQ(Await(kMsgReadMeta)->StringOr(power), kSwitchOff);

    mService.SendChange(kMsgReadMeta, {{power, kSwitchOn}, {StandInJamlace::Key("title"), "No backing"}});
    CatchUp();
    EXPECT_EQ(App().FindNode<DControlStringNode>(power)->GetValue(), kSwitchOn);
    // The title that came along with the preset is not taken over. The single message counted
    // below is the program's own, so the one received was not sent back.
    EXPECT_EQ(CurrentRiff().GetTitle(), "Verse");
    EXPECT_EQ(mServer.Messages(kMsgReadMeta).size(), 1u);
}

TEST_F(Jamlace, ProtectsOthersWorkAndSavesTheSongAsALocalCopy)
{
    Join();
    ExpectDialog("This riff was created by bob", kButtonOK);
    Command(kCmdDeleteRiff);
    ExpectDialog("This layer was created by bob", kButtonOK);
    Command(kCmdDeleteLayer, {{kKeyTarget, CurrentRiff().GetLayer(0)}});
    ExpectDialog("You must be the only musician", kButtonOK);
    Command(kCmdOpenRiff);

    ExpectDialog("continuously saved to the server");
    ExpectFileDialog("Save Song", GetSongsFolder() + "Copy.fgs");
    Command(kCmdSaveSong);
    // Saving a copy leaves the session, so the new title and a current riff are waited for before
    // the bridge is checked.
    ASSERT_TRUE(PumpUntil([&] { return Title() == "Fretgrove - Copy" && Switcher().GetCurrentRiff(); })) << Title();
    Settle();
    EXPECT_EQ(DRiffBridge::Current(), nullptr);
    EXPECT_THAT(Layers(), ElementsAre(0));
}

TEST_F(Jamlace, SharesNewRiffsTheirPlaceInTheSongAndTheirRemoval)
{
    Join();
    Command(kCmdNewRiff);
    const DMessagePtr riff = Await(kMsgRiffAdded);
    EXPECT_EQ(riff->StringOr(kKeyRiffName), "riff20");
    EXPECT_EQ(riff->Int64Or(".app.lb.riff20.transport.tempo", 0), 240'000);

    // The new riff is placed at 44,100, right behind the first edit, so the server must see it as
    // edit 1.
    App().SendMessage(
        &Switcher(),
        MakeMessage(kMsgAddSongEdit, {{kKeyRiff, &CurrentRiff()}, {kKeyEditStart, 44'100}, {kKeyEditLength, 44'100}}));
    EXPECT_EQ(Await(kMsgSongPlaylistChanged)->StringOr("song.edit1.riff"), "riff20");

    ExpectDialog("delete this riff");
    Command(kCmdDeleteRiff);
    EXPECT_EQ(Await(kMsgRiffRemoved)->StringOr(kKeyRiffName), "riff20");

    // A duplicate plays a file that the server has already.
    Command(kCmdCopyRiff);
    // With riff20 deleted, riff7 is the one copied, and the copy's layer still names the file in
    // riff7's folder.
    EXPECT_EQ(Await(kMsgLayerRecorded)->StringOr(kKeyFileName), "riffs/riff7/bob0.wv");
    EXPECT_THAT(mServer.Uploads(), IsEmpty());
}

TEST_F(Jamlace, AnImportEndsWhenItsLayersHaveBeenUploaded)
{
    const std::string file = GetSongsFolder() + "idea.fgr";
    SignIn();
    RecordTake();
    ExpectDialog("Export Riffs", kButtonOK);
    ExpectFileDialog("Save a Riff", file);
    Command(kCmdSaveRiff);
    // The take has been exported, and the invitation must not meet a question about unsaved
    // changes.
    App().ClearModified();
    mService.Invite();
    ASSERT_TRUE(PumpUntil([&] { return mService.IsAskedForSong(); }));

    // A song that is new on its server is given its first riffs.
    mService.EndSong();
    // The end comes without SendSong, so the song is empty and the program adds the riffs itself.
    ASSERT_TRUE(PumpUntil([&] { return mServer.Messages(kMsgRiffAdded).size() == 2; }));
    Settle();

    ExpectFileDialog("Import Riff", file);
    Command(kCmdOpenRiff);
    // Both conditions are needed: no import is under way before it has begun, either, and an
    // upload on record may still be running.
    ASSERT_TRUE(PumpUntil([&] { return !mServer.Uploads().empty() && !DRiffBridge::Current()->IsImporting(); }));
    EXPECT_TRUE(mServer.Uploads().at(0).complete);
    EXPECT_THAT(Await(kMsgLayerRecorded)->StringOr(kKeyFileName), testing::MatchesRegex("riffs/riff2./.*\\.wv"));
}

TEST_F(Jamlace, LetsNoServerOutOfTheSharedSong)
{
    Join();
    const std::string outside = App().GetSongWorkFolder() + "../outside.wv";
    // A real, readable file just outside the song's folder, so that a refusal below cannot be put
    // down to a missing file.
    DPath::Copy(CurrentRiff().GetLayer(0)->GetFilePath(), outside);

    for (const char* name : {"../riff8", "riff8/../..", "riff8.layer0", "rs", "", "riff7"})
        mServer.Send(MakeMessage(kMsgRiffAdded, {{kKeyRiffName, name}}));
    mService.SendChange(kMsgAddLayer, {{kKeyLayerId, 1}, {kKeyFileName, "../outside.wv"}});
    // Here the file is one that the song has, and it is the slot number 24 that must be refused.
    mService.SendChange(kMsgAddLayer, {{kKeyLayerId, 24}, {kKeyFileName, "riffs/riff7/bob0.wv"}});
    // These are values of the program itself: a server must not start a recording, move the loop
    // transport or rename the current song.
    mService.SendChange(kMsgValueChanged, {{StandInJamlace::Key("transport.mode"), kModeRecord},
                                           {kPathLoopTransportMode, kModeRecord},
                                           {".app.currentsongname", "other"}});
    // A title that every paint of the song would have to measure.
    mService.SendChange(kMsgValueChanged, {{StandInJamlace::Key("title"), std::string(1 << 20, 'W')},
                                           {StandInJamlace::Key("layer0.title"), std::string(1 << 20, 'W')}});
    // A command that the menu may give must do nothing when it comes from the server. The riff
    // count of 1 below covers this and the names above.
    mServer.Send(MakeCommand(kCmdNewRiff));
    CatchUp();
    // Long titles are cut and not dropped: of 1,048,576 letters the first kLongestTitle remain.
    EXPECT_EQ(CurrentRiff().GetTitle(), std::string(DRiffBay::kLongestTitle, 'W'));
    EXPECT_EQ(CurrentRiff().GetLayer(0)->GetTitle(), std::string(kLongestName, 'W'));
    EXPECT_EQ(Switcher().GetRiffCount(), 1u);
    EXPECT_THAT(Layers(), ElementsAre(0));
    EXPECT_TRUE(CurrentRiff().GetTransport()->IsStopped());
    EXPECT_TRUE(Switcher().GetLoopTransport()->IsStopped());

    // A new riff's folder is emptied first.
    for (const char* name : {"..", "../..", "riff7", kSongLayersRiffName}) {
        // The reply is replaced for each name. These lead out of the riffs' folder or to a name
        // already in use, so the command must make no riff, and the file outside must survive.
        mServer.OnCall("newriffname", [name](const DMessagePtr&) {
            return MakeMessage(kMsgData, {{kKeyRiffName, name}});
        });
        Command(kCmdNewRiff);
        EXPECT_EQ(Switcher().GetRiffCount(), 1u) << name;
        EXPECT_TRUE(DPath::IsFile(outside)) << name;
    }
}

TEST_F(Jamlace, BoundsTheSongAndTheServerThatTheTrackerNames)
{
    SignIn();
    const std::string huge(1 << 20, 'P');
    // Takes the place of Invite, with a song name of 1,048,576 letters in the link, so the steps
    // of joining are written out here.
    mService.tracker.Send(MakeMessage(kMsgOpenSongLink, {{kKeySongLink, "jamlace://fretgrove/" + huge}}));
    ASSERT_TRUE(PumpUntil([&] { return mService.IsAskedForSong(); }));
    mService.SendSong();
    mService.EndSong();
    ASSERT_TRUE(PumpUntil([&] { return !DRiffBridge::Current()->IsSynchronising(); }));
    Settle();
    EXPECT_LE(mService.tracker.Calls("opensong").back()->StringOr(kKeySongName).size(), kLongestName);
    EXPECT_LE(App().FindNode<DStringNode>("currentsongname")->Value().size(), kLongestName);
    EXPECT_TRUE(DPath::Exists(App().GetSongWorkFolder()));
    EXPECT_EQ(CurrentRiff().GetTitle(), "Verse");

    // The port is the real one, so the overlong server name is the one thing wrong with this
    // reply.
    mService.tracker.OnCall("opensong", [&](const DMessagePtr&) {
        return MakeMessage(kMsgData, {{kKeyServer, huge}, {"port", mServer.Port()}});
    });
    const DMessagePtr place = DCollaborationTrackerClient::Existing()->OpenSong(
        MakeMessage(kMsgRemoteCall, {{kKeySongName, StandInJamlace::kSongTitle}}));
    EXPECT_LE(place->StringOr(kKeyServer).size(), kLongestName);
}

TEST_F(Jamlace, GivesUpASongThatTheTrackerCannotOpen)
{
    // Set before signing in, so that the first request already meets the error.
    mService.tracker.OnCall("opensong", [](const DMessagePtr&) {
        return MakeMessage(kMsgData, {{kKeyCallStatus, kStatusError}});
    });
    SignIn();
    ExpectDialog(kLost, kButtonOK);
    mService.Invite();
    ExpectOwnSongAgain();
    // The request is made five times in all before the program gives up.
    EXPECT_EQ(mService.tracker.Calls("opensong").size(), 5u);
}

TEST_F(Jamlace, GivesUpAServerThatStallsInMidSong)
{
    StartJoining();
    ExpectDialog(kLost, kButtonOK);
    // The server says nothing more after the song, so the limit on a call has to end the wait. It
    // is set here to keep the test short.
    DRiffBridge::Current()->SetCallLimit(100'000);
    ExpectOwnSongAgain();
}

TEST_F(Jamlace, GivesUpAServerThatDropsInMidFile)
{
    StartJoining();
    ExpectDialog(kLost, kButtonOK);
    // The file is begun and gets no content, so the connection ends with the file still open.
    mServer.Send(MakeMessage(kMsgFileBegin, {{kKeyFileName, "riffs/riff7/half.wv"}}));
    mServer.DropClients();
    ExpectOwnSongAgain();
}

TEST_F(Jamlace, GivesUpAServerThatSendsGarbage)
{
    Join();
    RecordTake();
    Await(kMsgFileEnd);
    // By now the take's upload has been answered, so losing the server costs nothing and no song
    // may be set aside.
    CatchUp();
    ExpectDialog(kLost, kButtonOK);
    mServer.SendRaw("<html>Bad gateway</html>");
    ExpectOwnSongAgain();
    EXPECT_THAT(SongsSetAside(), IsEmpty());
}

TEST_F(Jamlace, SaysWhichFileOfTheServersItRefused)
{
    Join();
    // The message must give the name just as the server sent it. The refusal also ends the
    // session, as the next check shows.
    ExpectDialog("The server sent a file that does not belong here: ../riff7/bob0.wv", kButtonOK);
    mServer.Send(MakeMessage(kMsgFileBegin, {{kKeyFileName, "../riff7/bob0.wv"}}));
    ExpectOwnSongAgain();
}

TEST_F(Jamlace, KeepsATakeThatTheLostServerHadNotConfirmed)
{
    RecordUnconfirmedTake();
    // Two messages are due: first that the server is lost, then that the song was kept, since
    // layer 10 is unconfirmed.
    ExpectDialog(kLost, kButtonOK);
    ExpectDialog(kKept, kButtonOK);
    mServer.DropClients();
    ExpectSongSetAside({0, 10});
}

TEST_F(Jamlace, KeepsATakeThatLoggingOutCutsOff)
{
    const DMessagePtr confirmation = RecordUnconfirmedTake();
    // This second take, layer 11, queues behind the upload that still waits for its reply.
    RecordTake();
    // No message about a lost server is expected, as the player is the one who leaves.
    ExpectDialog(kKept, kButtonOK);
    App().SendMessage(DCollaborationTrackerClient::Existing(), MakeCommand(kCmdLogout));
    // The upload that is under way is waited for, but not the one behind it.
    ASSERT_TRUE(PumpUntil([&] { return !DRiffBridge::Connected(); }));
    // The reply comes after the connection was given up as a session, while the first upload is
    // still waited for. Layer 11 has not been sent, so the song is set aside with both takes.
    mServer.Send(confirmation);
    ExpectSongSetAside({0, 10, 11});
}

} // namespace
} // namespace marrowfen::test
