/*
 * Plays drum sessions through the engine and the loader thread and tells from the loudness of the
 * pulses which part is sounding. Small sessions are installed in which each loop has a level of
 * its own, so a level heard on a beat names the loop behind it. A choice goes from the drum
 * machine to the loader, which builds the part, and from there to the engine, which swaps it in.
 * Tests therefore let both finish before they listen, or hold one of them back to see what happens
 * in between. The host, the remote paths and the exception reporter are shared by the whole
 * process and are reset after each test.
 */
#include "DrumRig.h"
#include "backing/BackingMessages.h"
#include "backing/drums/DDrumHost.h"
#include "effects/DReverbBay.h"
#include "foundation/DStringNode.h"
#include "foundation/DebugLog.h"
#include "foundation/files/ContentFiles.h"
#include "foundation/files/DRemotePaths.h"
#include "foundation/files/DStream.h"
#include "foundation/files/FileHelpers.h"
#include "support/TestEnvironment.h"
#include "support/foundation/AudioThreadWatch.h"
#include "support/foundation/CountAllocations.h"
#include "support/foundation/WaitUntil.h"

namespace marrowfen::test {
namespace {

using testing::ElementsAre;

// What the drum code asks of the application. A test sets the flags while the loader thread is
// running, so they are atomic.
struct Host : DDrumHost {
    bool CanStreamDrums() const override { return streams; }
    bool IsLoadingSharedSong() const override { return loadsSharedSong; }
    bool IsLoadingSong() const override { return loadsSong; }
    std::string WebServerAddress() const override { return "http://drums.test"; }
    std::string DrumSearchAddress() const override { return "http://drums.test/drumserver/search"; }

    std::atomic<bool> streams = false, loadsSharedSong = false, loadsSong = false;
};

class DrumSessions : public testing::Test, public DrumRig {
protected:
    DrumSessions()
    {
        DDrumHost::Install(host);
        // A loop is given by its level, and by an intensity where it needs one. Part B of Demo
        // sounds at 2 with intensity 50 and at 12 with 90.
        InstallPulseSession("Demo", {{"A", {{1}}}, {"B", {{2}, {12, 90}}}, {"C", {{3}}}});
        // Shares the names B and C with Demo but not their levels, and has no A. Its C also brings
        // a reverb setting.
        InstallPulseSession("Other", {{"B", {{4}}}, {"C", {{5}}, "\"REVERB.Reverb.size\":3.500000\n"}});
        Transport().SetLength(1);
    }
    ~DrumSessions() override
    {
        // These would otherwise outlive the test, and the reporter may hold a reference to one of
        // its local variables.
        DDrumHost::Install(nullptr);
        DRemotePaths::Install(nullptr);
        DException::SetReporter(nullptr);
    }

    // Waits for loading to finish, plays one beat from the start and returns its level, or 0 for
    // silence.
    int Heard() { return PlayLevels(1).front(); }
    DStringList Parts()
    {
        DStringList parts;
        bay.PartNode().GetChoices(parts);
        return parts;
    }
    // Keeps only the codes from kMsgGetMoreDrums to kMsgUnlockWindow, in the order they were sent.
    // The messages are cleared, so each call returns what has come since the last one.
    std::vector<int32_t> TakeAppCodes()
    {
        FinishLoading();
        std::vector<int32_t> codes = AppMessages().Codes();
        std::erase_if(codes, [](int32_t code) { return code < kMsgGetMoreDrums || code > kMsgUnlockWindow; });
        AppMessages().Clear();
        return codes;
    }
    // Delivers a session's name as state from a peer does, rather than as a choice made here.
    void Receive(const std::string& session)
    {
        bay.SendMessage(&bay, MakeMessage(kMsgReadStateEvenIfDisabled, {{bay.DrummerNode().Path(), session}}));
    }

    // Choosing a session reads its archive and lists its parts, which no turn of the engine may wait for.
    const AudioThreadWatch watch;
    const std::shared_ptr<Host> host = std::make_shared<Host>();
    // Members are initialised in the order they are declared and before the constructor's body, so
    // this drum machine exists before the host and the sessions are installed.
    DDrummerBay& bay = AddDrumMachine();
};

TEST_F(DrumSessions, TheListIsReadAgainOnlyWhenAskedFor)
{
    DStringList names;
    DDrummerBay::ListDrummers(names, true);
    EXPECT_THAT(names, testing::IsSupersetOf({"Demo", "Other"}));
    EXPECT_EQ(names.back(), kGetMoreDrums);

    // Installed after the list was read: it stays unseen while the old list is handed out and
    // turns up once a fresh one is asked for.
    InstallPulseSession("Late", {{"A", {{1}}}});
    DDrummerBay::ListDrummers(names, false);
    EXPECT_THAT(names, testing::Not(testing::Contains("Late")));
    DDrummerBay::ListDrummers(names, true);
    EXPECT_THAT(names, testing::Contains("Late"));
}

TEST_F(DrumSessions, ChoosingASessionKeepsThePartOrTakesItsLast)
{
    bay.DrummerNode().SetValue("Demo");
    // No part was chosen, so the last one is taken, which is C with level 3.
    EXPECT_EQ(Heard(), 3);
    EXPECT_THAT(Parts(), ElementsAre("A", "B", "C"));
    EXPECT_EQ(bay.ScreenNode().Value(), PulseSessionFolder() + "Demo.mrd?drumscreen.png");

    bay.PartNode().SetValue("B");
    EXPECT_EQ(Heard(), 2);
    bay.DrummerNode().SetValue("Other");
    // Other has a B as well, so the part is kept and 4 is heard instead of its last part's 5.
    EXPECT_EQ(Heard(), 4);

    // A session that cannot be found changes the name that is shown, while the old part and the
    // list of parts stay.
    bay.DrummerNode().SetValue("Not installed");
    EXPECT_EQ(Heard(), 4);
    EXPECT_THAT(Parts(), ElementsAre("B", "C"));

    TakeAppCodes();
    // The last entry of the list is a request and not a session: it sends a message and leaves the
    // name alone.
    bay.DrummerNode().SetValue(kGetMoreDrums);
    EXPECT_THAT(TakeAppCodes(), ElementsAre(kMsgGetMoreDrums));
    EXPECT_EQ(bay.DrummerNode().GetValue(), "Not installed");

    bay.PartNode().SetValue("NONE");
    EXPECT_EQ(Heard(), 0);
    // "NONE" is not kept as a part's name. It empties the choice and turns the drummer off.
    EXPECT_EQ(bay.PartNode().GetValue(), "");
    EXPECT_FALSE(bay.GetDrummer()->IsPowerOn());
}

TEST_F(DrumSessions, APeersSessionIsLoadedEvenWhenItsLastPartHasTheSameName)
{
    Receive("Demo");
    EXPECT_EQ(Heard(), 3);
    Receive("Other");
    // Both sessions end with a part C. Going by the part's name alone, the drummer would stay with
    // Demo's 3.
    EXPECT_EQ(Heard(), 5);
    Receive("");
    FinishLoading();
    // After the empty name the drummer is off, and the names read Demo and C rather than the
    // session received last.
    EXPECT_EQ(bay.DrummerNode().GetValue(), "Demo");
    EXPECT_EQ(bay.PartNode().GetValue(), "C");
    EXPECT_FALSE(bay.GetDrummer()->IsPowerOn());
}

TEST_F(DrumSessions, ThePartThatIsChosenAgainStillChangesLevel)
{
    bay.SelectDrummer("Demo", "B", 50);
    EXPECT_EQ(Heard(), 2);
    // Names the part that is already loaded. The change of intensity must still get through, from
    // the loop with level 2 to the one with 12.
    bay.SelectDrummer("Demo", "B", 90);
    Set(bay, "drummer.Intensity", 90);
    EXPECT_EQ(Heard(), 12);
}

TEST_F(DrumSessions, OfSeveralQuickChoicesOnlyTheLastPlays)
{
    bay.SelectDrummer("Demo", "A", 50);
    bay.SelectDrummer("Other", "B", 50);
    bay.SelectDrummer("Demo", "B", 50);
    // Each of the three choices has its own level, so a 1 or a 4 here would mean that an earlier
    // one had won.
    EXPECT_EQ(Heard(), 2);
    EXPECT_EQ(bay.DrummerNode().GetValue(), "Demo");
}

TEST_F(DrumSessions, PartsMayBeChosenOnAnotherThreadWhileTheEnginePlays)
{
    Transport().SetTempo(kMaximumTempo);
    Transport().Play();
    std::atomic<bool> done = false;
    {
        const DThread songLoader("songloader", [&] {
            for (int round = 0; round < 20; ++round) {
                bay.SelectDrummer(round % 2 ? "Demo" : "Other", "B", 50);
                Set(bay, "drummer.Intensity", round % 3 ? 90 : 50);
                // Waits for the loader only in rounds 0, 4, 8, 12 and 16, so some loads run to
                // their end and others are overtaken by the next choice.
                EXPECT_TRUE(round % 4 != 0 || WaitForQueue(loader));
            }
            done = true;
        });
        EXPECT_TRUE(RunUntil([&] { return done.load(); }));
    }
    Transport().Stop();
    // The last round is 19, which is odd and leaves 1 when divided by 3. It chose Demo's B at
    // intensity 90, so 12 is heard.
    EXPECT_EQ(Heard(), 12);
}

// The loader reads, builds and decodes while the old part plays on, and frees what the old part leaves; the audio
// thread only swaps the one for the other, and hands over what else a change needs ready made.
TEST_F(DrumSessions, ChangesWhilePlayingCostTheAudioThreadNothingFromTheHeap)
{
    bay.SelectDrummer("Demo", "A", 50);
    // The first load and the first blocks are done before counting starts, so that only the
    // changes themselves are measured.
    FinishLoading();
    Transport().Play();
    RunBlocks(4);
    struct Case {
        const char* change;
        std::function<void()> make;
    };
    // Each case starts from what the one before has left. Demo's A becomes B, then Other's B, then
    // its C, which is why 5 is heard at the end with the reverb at 3.5.
    const Case cases[] = {
        {"part", [&] { bay.PartNode().SetValue("B"); }},
        {"intensity", [&] { Set(bay, "drummer.Intensity", 90); }},
        {"session", [&] { bay.DrummerNode().SetValue("Other"); }},
        {"part with reverb settings", [&] { bay.PartNode().SetValue("C"); }},
        {"intensity again", [&] { Set(bay, "drummer.Intensity", 40); }},
        // A riff's stop rewinds it, and a song's start puts it in place. The position's notice was built anew, and the
        // drummer built a key to read it.
        {"stop and rewind",
         [&] {
             Transport().Stop();
             Transport().SetSamplePosition(0);
         }},
        {"start from a beat on",
         [&] {
             Transport().SetSamplePosition(static_cast<int64_t>(FramesPerBeat()));
             Transport().Play();
         }},
    };
    for (const Case& test : cases)
        EXPECT_EQ(AudioThreadHeapUseOf(test.make), HeapUse{}) << test.change;
    EXPECT_EQ(Heard(), 5);
    EXPECT_EQ(bay.FindNode<DControlFloatNode>("Reverb.size")->GetValue(), 3.5f);
}

// At rest no block retries a selection that waits for a load, so the loader reminds the drummer of it.
TEST_F(DrumSessions, AnIntensityChangeAtRestCostsTheAudioThreadNothingFromTheHeap)
{
    bay.SelectDrummer("Demo", "B", 50);
    FinishLoading();
    RunBlocks(4); // The first applies the rig's links.
    // The values alternate so that each really calls for the other loop. The transport is not
    // started until Heard.
    for (const float intensity : {90.0f, 50.0f, 90.0f})
        EXPECT_EQ(AudioThreadHeapUseOf([&] { Set(bay, "drummer.Intensity", intensity); }), HeapUse{}) << intensity;
    EXPECT_EQ(Heard(), 12);
}

TEST_F(DrumSessions, EveryBeatSoundsOnceThroughAChangeWhilePlaying)
{
    bay.SelectDrummer("Demo", "A", 50);
    FinishLoading();
    // A riff of one bar has no fills, in which the groove would rest.
    Transport().SetTickPosition(0);
    Transport().Play();
    // Whole blocks, so that nothing that is played is left out of what is heard.
    const auto renderBlocks = [this](int count) { return Render(static_cast<size_t>(count * BlockFrames())); };
    StereoSignal heard = renderBlocks(40);
    // Other has no part A, so its last part is taken, and a pulse of level 5 marks the change.
    bay.DrummerNode().SetValue("Other");
    // Far faster than a device, so that even a short silence while the loader works spans beats.
    ASSERT_TRUE(WaitUntil([&] {
        const StereoSignal blocks = renderBlocks(16);
        // Everything rendered while waiting is kept. A beat lost during the load would then show
        // as a gap below.
        heard.Append(blocks);
        const std::vector<Pulse> pulses = FindPulses(blocks.left);
        return !pulses.empty() && pulses.back().level == 5;
    }));
    const double beat = FramesPerBeat();
    // Rounded up to cover two more beats of the new part. With beats of 22050 frames and blocks of
    // 256, 44100 / 256 gives 172, and one more block covers the rest.
    heard.Append(renderBlocks(static_cast<int>(2 * beat) / BlockFrames() + 1));

    // Counts only the beats heard in full. After 10.7 beats there are 10 places, for beats 0 to 9,
    // and the pulse on beat 10 is passed over.
    std::vector<int> soundsPerBeat(static_cast<size_t>(static_cast<double>(heard.Frames()) / beat));
    std::vector<int> levels;
    for (const Pulse& pulse : FindPulses(heard.left))
        if (const auto index = static_cast<size_t>(std::lround(static_cast<double>(pulse.frame) / beat));
            index < soundsPerBeat.size()) {
            ++soundsPerBeat[index];
            levels.push_back(pulse.level);
        }
    // A 0 would be a beat lost in the change, and a 2 one that both parts played.
    EXPECT_THAT(soundsPerBeat, testing::Each(1));
    EXPECT_EQ(levels.front(), 1);
    EXPECT_EQ(levels.back(), 5);
}

TEST_F(DrumSessions, ASavedRiffComesBackWithItsPartAndSettings)
{
    bay.SelectDrummer("Demo", "B", 50);
    Set(bay, "drummer.Intensity", 88);
    Set(bay, "drummer.Gain", 2);
    FinishLoading();
    const DMessagePtr saved = MakeMessage();
    bay.WriteMeta(saved);
    // The screen's address follows from the session that is chosen, so it is not written.
    EXPECT_FALSE(saved->Has(bay.ScreenNode().Path()));

    DDrummerBay& restored = AddDrumMachine("restored");
    restored.GetDrummer()->SetPower(false);
    // The saved keys begin with the path of the drum machine that wrote them, and the second one
    // would not recognise them as its own.
    saved->ReplaceKeyPrefix(bay.Path(), restored.Path());
    restored.ReadMeta(saved);
    EXPECT_EQ(Heard(), 24);
    EXPECT_EQ(restored.PartNode().GetValue(), "B");
}

TEST_F(DrumSessions, TheReverbRunsWhileThereIsAmbienceAndPower)
{
    const auto& reverb = *bay.FindNode<DReverbBay>("Reverb");
    const auto runs = [&] {
        FinishLoading();
        return !reverb.IsBypassed();
    };
    bay.SelectDrummer("Other", "C", 50);
    // The part has brought its reverb size, but without ambience there is nothing to hear of it
    // and the reverb rests.
    EXPECT_FALSE(runs());
    EXPECT_EQ(reverb.FindNode<DControlFloatNode>("size")->GetValue(), 3.5f);

    Set(bay, "crossfade.fade", 0.4f);
    EXPECT_TRUE(runs());
    // A new block size sets the engine up again, and the reverb must not fall back to its bypass
    // by that.
    SetBlockFrames(512);
    EXPECT_TRUE(runs()) << "after a change of device, as for a mix-down";
    Transport().Play();
    EXPECT_GT(Render(20000).Slice(4000, 16000).Peak(), 1e-5f);

    bay.GetDrummer()->SetPower(false);
    EXPECT_FALSE(runs());
    bay.GetDrummer()->SetPower(true);
    EXPECT_TRUE(runs());
    Set(bay, "crossfade.fade", 0);
    EXPECT_FALSE(runs());
}

TEST_F(DrumSessions, ALoadShowsItselfUnlessSomethingLargerDoes)
{
    bay.SelectDrummer("Demo", "A", 50);
    // Each push has its pop and each lock its unlock, in nested order. While a song loads only the
    // status is shown, and while a shared song loads nothing is.
    EXPECT_THAT(TakeAppCodes(), ElementsAre(kMsgPushStatus, kMsgLockWindow, kMsgUnlockWindow, kMsgPopStatus));
    host->loadsSong = true;
    bay.PartNode().SetValue("B");
    EXPECT_THAT(TakeAppCodes(), ElementsAre(kMsgPushStatus, kMsgPopStatus));
    host->loadsSharedSong = true;
    bay.PartNode().SetValue("C");
    EXPECT_THAT(TakeAppCodes(), ElementsAre());
}

TEST_F(DrumSessions, DamageIsLoggedOrReportedAndLeavesTheRestPlaying)
{
    const std::string folder = MakeScratchFolder();
    WritePulseParts(folder, {{"BadLoop", {{7}}},
                             {"BadKnownLoop", {{7}, {6}}, "\"DrumSection0.length\":15360\n"},
                             {"Gap",
                              {{6}},
                              "\"DrumSection1.rexfile\":\"gone\"\n\"DrumSection2.rexfile\":\"pulse6\"\n"
                              "\"DrumSection2.intensity\":50\n\"DrumSection2.gain\":2.000000\n"}});
    // Comes after the parts are written, since it replaces the good loop of that name, and before
    // the folder is installed as a session.
    WriteFile(folder + "/pulse7.rx2", "RIFF and nothing that follows");
    WriteFile(folder + "/BadText.pdp", "\"DrumSection0.rexf");
    InstallSession("Worn", folder);
    const std::string log = folder + "/log";
    DebugLogOpen(log);

    // A damaged loop is told of once, however many parts play it.
    const struct {
        const char* part;
        int level;
        bool told;
    } parts[] = {{"BadLoop", 0, true}, {"BadKnownLoop", 6, false}, {"BadText", 0, false}, {"Gap", 18, false}};
    // In Gap, section 0 gives 6 and section 2 the same loop at a gain of 2, so 18 in all, and the
    // section whose loop is missing adds nothing. BadKnownLoop still plays its good loop.
    for (const auto& [part, level, told] : parts) {
        bay.SelectDrummer("Worn", part, 50);
        EXPECT_EQ(Heard(), level) << part;
        // Counted before the next line clears the messages, and after Heard has waited for the
        // load. The flag compares as 1 or 0.
        EXPECT_EQ(std::ranges::count(AppMessages().Codes(), kMsgShowMessage), told) << part;
        EXPECT_THAT(TakeAppCodes(), ElementsAre(kMsgPushStatus, kMsgLockWindow, kMsgUnlockWindow, kMsgPopStatus));
    }
    DebugLogClose();
    EXPECT_THAT(ReadFile(log), testing::HasSubstr("REXError: FileCorrupt"));

    std::string reported;
    DException::SetReporter([&](const std::string&, const std::string& text) { reported = text; });
    WriteFile(PulseSessionFolder() + "Broken.mrd", "not an archive");
    bay.DrummerNode().SetValue("Broken");
    // An archive that cannot be read is reported by name, and the part called Gap plays on.
    EXPECT_EQ(Heard(), 18);
    EXPECT_THAT(reported, testing::HasSubstr("\"Broken\" is damaged"));
}

TEST_F(DrumSessions, NamesFromASessionStayInTheirFolder)
{
    const std::string folder = MakeScratchFolder();
    WritePulseParts(folder, {{"Outside", {{9}}}});
    WritePulseParts(folder + "/inner", {{"Inside", {{8}}}});
    // Once pumped, the engine's loop runs on this thread, and a load made here hands its sections over at once.
    Settle();
    // The loop with level 9 does exist one folder up, so silence means that it was refused and not
    // that it was missing. In the last case the name climbs only once the suffix is joined to it,
    // so looking at the name alone is not enough.
    for (const auto& [loop, suffix, level] :
         {std::tuple{"pulse8", ".rx2", 8}, {"../pulse9", ".rx2", 0}, {"..", "/pulse9.rx2", 0}}) {
        bay.GetDrummer()->LoadSections(MakeMessage(
            kMsgData, {{kKeyPartPath, folder + "/inner/"}, {"DrumSection0.rexfile", loop}, {"filesuffix", suffix}}));
        EXPECT_EQ(Heard(), level) << loop;
    }

    WriteFile(folder + "/drum.meta", "\"name\":\"../../.bashrc\"\n");
    InstallSession("Sly", folder);
    // The name given inside the archive climbs out of its folder, so what is returned must be a
    // single component of a path.
    EXPECT_TRUE(IsPathComponent(GetDrumSessionName(PulseSessionFolder() + "Sly.mrd")));
}

/// Answers an address with the file named after its last component.
struct FolderServer : DRemotePaths {
    // An empty file counts as missing, just like one that is not there.
    bool Exists(const std::string& path) override { return GetFileSize(FileFor(path)) > 0; }
    std::unique_ptr<DStream> Open(const std::string& path) override { return OpenStream(FileFor(path)); }
    std::string FileFor(const std::string& path) const
    {
        // The slash at the end matters: without it, a longer host name that merely begins like
        // ours would match too.
        EXPECT_THAT(path, testing::StartsWith("http://drums.test/"));
        // A search for the session is answered from the listings, and any other address by its
        // last component, so ".../c/Verse.pdp" gives the file Verse.pdp in the folder itself.
        return folder + (Contains(path, "/drumserver/search/Cloud/") ? "/listings/" : "/") + FileNameOf(path);
    }

    const std::string folder = MakeScratchFolder();
};

TEST_F(DrumSessions, ASessionThatIsNotInstalledIsStreamedFromOurServerOnly)
{
    const auto server = std::make_shared<FolderServer>();
    WritePulseParts(server->folder, {{"Verse", {{33}}}});
    WriteFile(server->folder + "/pulse33.mrc.rx2", ReadFile(server->folder + "/pulse33.rx2"));
    // Lines may end in either way. The bare slash names no part, and a line that starts with "@"
    // would turn the server's address into that of another host. What remains is listed up to its
    // first dot, so Intro.take2.pdp becomes Intro.
    WriteFile(server->folder + "/listings/*.pdp", "/c/Intro.take2.pdp\r\n/\n@evil.test/Sly.pdp\n/c/Verse.pdp\n");
    // The first line would extend the host's name when joined to it, so it is passed over and the
    // second one is used.
    WriteFile(server->folder + "/listings/Verse.pdp", ".evil.test/Verse.pdp\n/c/Verse.pdp\n");
    WriteFile(server->folder + "/listings/drumscreen.*", "/c/drumscreen.jpg\n");
    DRemotePaths::Install(server);

    bay.SelectDrummer("Cloud", "Verse", 50);
    EXPECT_EQ(Heard(), 0) << "streaming is off";

    host->streams = true;
    // Going back to Demo in between makes Cloud a new choice, now that streaming is on.
    bay.SelectDrummer("Demo", "A", 50);
    bay.SelectDrummer("Cloud", "Verse", 50);
    bay.GetDrummer()->SetPower(true);
    EXPECT_EQ(Heard(), 33);
    EXPECT_THAT(Parts(), ElementsAre("Intro", "Verse"));
    EXPECT_EQ(bay.ScreenNode().Value(), "http://drums.test/c/drumscreen.jpg");
}

TEST_F(DrumSessions, ALoadThatThrowsFreesTheLoaderAndTheWindow)
{
    // Stands for the window that a load keeps busy, and records each change in order.
    struct Window : DNode, DBusyIndicator {
        Window() : DNode("window") {}
        void SetBusy(bool busy) override { states.push_back(busy); }
        std::vector<bool> states;
    } window;
    bool wasLoading = false;
    const DMessagePtr job = MakeFunctionMessage(
        [&] {
            wasLoading = loader.IsLoading();
            throw DException("The load failed.");
        },
        &window);
    // Ties the job to a drum machine, as a real load is.
    job->SetNode(kKeyDrumBay, &bay);

    // Handled on this thread rather than queued, so that the exception arrives here and the
    // loader's state can be looked at right after it.
    EXPECT_THROW(loader.Handle(job), DException);
    EXPECT_TRUE(wasLoading);
    EXPECT_FALSE(loader.IsLoading());
    EXPECT_THAT(window.states, ElementsAre(true, false));
}

TEST_F(DrumSessions, StoppingTheLoaderAbortsALoadAndTheNextLoaderWorksAgain)
{
    bay.SelectDrummer("Demo", "A", 50);
    FinishLoading();
    // The engine is not pumped, so this load waits for the old sections.
    bay.SelectDrummer("Demo", "B", 50);
    ASSERT_TRUE(WaitUntil([&] { return loader.IsLoading(); }));
    // Stopped in the middle of a load that cannot end by itself, as nothing here lets the engine
    // give up the old sections.
    loader.Stop();
    ASSERT_TRUE(WaitUntil([&] { return loader.IsFinished(); }));

    // The same loader is started again, so the aborted load must not leave it in a state of
    // stopping. Part C then sounds with its 3.
    loader.Run();
    bay.PartNode().SetValue("C");
    EXPECT_EQ(Heard(), 3);
}

TEST_F(DrumSessions, ARiffMayGoWhileItsPartsAreLoadingOrQueued)
{
    auto doomed = std::make_unique<DDrummerBay>("doomed");
    Engine().AddBay(*doomed);
    for (const char* part : {"A", "B", "C"})
        doomed->SelectDrummer("Demo", part, 50);
    // One load is under way and the others may still be queued when their drum machine is deleted,
    // so the loader has to let go of all of them.
    ASSERT_TRUE(WaitUntil([&] { return loader.IsLoading(); }));
    doomed.reset();

    bay.SelectDrummer("Demo", "B", 50);
    EXPECT_EQ(Heard(), 2);
    // The window is unlocked as often as it was locked, even for loads whose drum machine has
    // gone.
    EXPECT_EQ(AppMessages().Count(kMsgLockWindow), AppMessages().Count(kMsgUnlockWindow));
}

} // namespace
} // namespace marrowfen::test
