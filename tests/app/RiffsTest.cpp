// The riff commands, the exports and the mix-down, in the whole application.

#include "app/DBounce.h"
#include "app/Settings.h"
#include "backing/DMultiRexBay.h"
#include "backing/drums/DDrummerBay.h"
#include "backing/drums/DMetronome.h"
#include "effects/DLimiterBay.h"
#include "engine/DAudioFileDriverBay.h"
#include "engine/DControlBay.h"
#include "engine/DTestDriverBay.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"
#include "foundation/files/FileTest.h"
#include "riffs/DRiffBay.h"
#include "riffs/layers/DRiffLayerBay.h"
#include "riffs/recorder/DRiffRecorderBay.h"
#include "riffs/song/DRiffSwitcher.h"
#include "screens/ScreensMessages.h"
#include "screens/dialogs/DExportDialog.h"
#include "support/TestEnvironment.h"
#include "support/app/StudioFixture.h"
#include "support/engine/StereoSignal.h"
#include "windowing/dialogs/DMixDialog.h"

#include <gmock/gmock.h>

#include <cstring>

namespace marrowfen::test {
namespace {

// Tempo is in thousandths: 120'000 turns up as "120bpm" in the names of the exported files.
constexpr SongSpan kOneBar{.tempo = 120'000, .numerator = 4, .denominator = 4, .bars = 1};
// Four beats at 120 a minute last two seconds, and 2 * 44100 frames make 88200.
constexpr size_t kBarFrames = 88200;
constexpr size_t kTailFrames = 44100;

// Reads raw pairs of left and right floats. The copy through memcpy is needed because bytes in a
// string need not be aligned for a float. A frame cut short at the end is dropped: of 20 bytes,
// the frames at 0 and 8 are read, and the one at 16 would need 24.
StereoSignal FromInterleaved(const std::string& bytes)
{
    StereoSignal signal;
    for (size_t at = 0; at + 2 * sizeof(float) <= bytes.size(); at += 2 * sizeof(float)) {
        float frame[2];
        std::memcpy(frame, &bytes[at], sizeof frame);
        signal.left.push_back(frame[0]);
        signal.right.push_back(frame[1]);
    }
    return signal;
}

/// As other programs read it.
StereoSignal Decode(const std::string& path)
{
    // The suffix .f32 makes sox write bare 32-bit floats without a header, which is the layout
    // FromInterleaved expects.
    const std::string raw = MakeScratchFolder() + "/frames.f32";
    // An Ogg file goes through oggdec first and reaches sox as a WAV on its standard input; sox
    // reads the other files itself.
    const std::string reader =
        path.ends_with(".ogg") ? "oggdec -Q -o - '" + path + "' | sox -t wav -" : "sox '" + path + "'";
    const CommandResult result = RunCommand(reader + " " + raw);
    EXPECT_EQ(result.status, 0) << result.output;
    return FromInterleaved(ReadFile(raw));
}

/// Half a second of silence, a second of tone, and silence to the end of the bar.
StereoSignal Phrase()
{
    // The parts are 22050, 44100 and 22050 frames, which add up to one bar. The tests rely on the
    // onset lying just after frame 22050 and on the peak of 0.25.
    StereoSignal phrase = StereoSignal::Constant(kBarFrames / 4, 0, 0);
    phrase.Append(StereoSignal::Sine(kBarFrames / 2, 440, 0.25f));
    phrase.Append(StereoSignal::Constant(kBarFrames / 4, 0, 0));
    return phrase;
}

// Finds the first frame whose left sample exceeds 0.02 in size. The result counts from the start
// of the signal, not from `from`, so a tone in the second bar gives about 110250. If nothing is
// loud enough, it is the number of frames. `from` is capped at the length so that the search never
// starts past the end.
double Onset(const StereoSignal& signal, size_t from = 0)
{
    const auto loud = std::find_if(signal.left.begin() + std::min(from, signal.Frames()), signal.left.end(),
                                   [](float sample) { return std::abs(sample) > 0.02f; });
    return static_cast<double>(loud - signal.left.begin());
}

// Each test gets the whole application, launched anew, with a folder of its own and an empty song.
// Answers to dialogs are set up before the command that raises them.
class Riffs : public StudioFixture {
protected:
    void SetUp() override { Launch(); }

    /// Of the files here, only a song holds song layers, and only about those is the question asked.
    void Import(const std::string& path)
    {
        if (path.ends_with(".fgs"))
            ExpectDialog("only one \"SongLayers\"", kButtonNo);
        Command(kCmdOpenRiff, {{kKeyFileToImport, path}});
    }

    /// A riff of one bar whose only sound is the phrase. It becomes current.
    DRiffBay& AddPhraseRiff()
    {
        // The bounce names the place for the take and then packs it as a riff file, so the take
        // has to be written before Pack is called.
        const DBounce riff(MakeScratchFolder() + "/", kOneBar);
        const StereoSignal phrase = Phrase();
        std::string bytes;
        // Left before right, as raw floats: the reverse of FromInterleaved. This lets later tests
        // compare a take on disk with Phrase() exactly.
        for (size_t frame = 0; frame < phrase.Frames(); ++frame)
            for (const float sample : {phrase.left[frame], phrase.right[frame]})
                bytes.append(reinterpret_cast<const char*>(&sample), sizeof sample);
        WriteFile(riff.TakePath(), bytes);
        Import(riff.Pack());
        return CurrentRiff();
    }

    // Puts the riff at the end of the song so far: the first call at frame 0, the second at 88200.
    // The length is fixed at one bar, so a longer riff would be cut and its successor would start
    // too early.
    void AppendToSong(DRiffBay& riff)
    {
        App().SendMessage(
            &Switcher(),
            MakeMessage(kMsgAddSongEdit, {{kKeyRiff, &riff}, {kKeyEditStart, mSongEnd}, {kKeyEditLength, kBarFrames}}));
        mSongEnd += kBarFrames;
        Settle();
    }

    // The control and the value are captured by copy, because the callback runs when the dialog
    // appears, after this function has returned.
    void ExpectChoice(const std::string& title, int control, int value)
    {
        ExpectDialog(title, kButtonOK, [=](DGenericDialog& dialog) { dialog.SetValue(control, value); });
    }
    void ExpectMix(DMixFormat format) { ExpectChoice("Mix Song", DMixDialog::kFormatChoice, static_cast<int>(format)); }
    void ExpectExport(DExportOption option)
    {
        ExpectChoice("Export Riffs", DExportDialog::kOptionChoice, static_cast<int>(option));
    }

    // An export or a mix changes the engine while it renders, and this checks that everything is
    // put back, after a failure as much as after a success: output, limiter, tail length, the
    // recorder of each riff and the status line.
    void ExpectStudioAtRest()
    {
        const DAudioGraph& graph = App().Graph();
        EXPECT_TRUE(graph.waveOut->IsSuspended());
        EXPECT_TRUE(graph.limiter->IsSwitchedOn());
        EXPECT_EQ(Switcher().GetTailLength(), int64_t{kTailFrames});
        for (const DRiffBay* riff : Switcher().GetRiffs())
            EXPECT_FALSE(riff->GetRecorder()->IsSuspended());
        // A position that still grows shows that the silent driver is really running again, which
        // no flag could prove.
        const int64_t position = graph.silentDriver->GetPosition();
        EXPECT_TRUE(PumpUntil([&] { return graph.silentDriver->GetPosition() > position; }));
        EXPECT_EQ(App().FindNode<DStringNode>("status")->Value(), "");
    }

    // Ends in a slash, so that file names can be appended directly.
    const std::string mFolder = MakeScratchFolder() + "/";
    // The frame at which the next edit goes.
    size_t mSongEnd = 0;
};

TEST_F(Riffs, ANewRiffTakesOverTheBackingAndADuplicateTheLayersToo)
{
    DRiffBay& source = AddPhraseRiff();
    source.SetTitle("Verse");
    source.GetMetronome()->SetPower(true);

    // The source is still current here, so it is the riff whose metronome the new one takes over.
    // Its layer stays behind.
    Command(kCmdNewRiff, {{kKeyListColumn, 3}, {kKeyListRow, 1}});
    EXPECT_NE(&CurrentRiff(), &source);
    EXPECT_EQ(CurrentRiff().GetTransport()->GetLength(), 1);
    EXPECT_TRUE(CurrentRiff().GetMetronome()->IsPowerOn());
    EXPECT_EQ(CurrentRiff().GetRecorder()->CountActiveLayers(), 0u);
    EXPECT_EQ(CurrentRiff().GetListColumn(), 3);

    // The source has to be named, since the new riff has become current in the meantime.
    Command(kCmdCopyRiff, {{kKeyRiff, &source}, {kKeyListColumn, 4}, {kKeyListRow, 1}});
    EXPECT_EQ(CurrentRiff().GetTitle(), "Verse(1)");
    // Both riffs point at the same file; the take itself is not copied. The next test deals with
    // what follows from that.
    EXPECT_EQ(CurrentRiff().GetLayer(0)->GetFilePath(), source.GetLayer(0)->GetFilePath());
    EXPECT_EQ(CurrentRiff().GetListColumn(), 4);
    // The riff from the launch, the source, the new one and the duplicate. The song layers are not
    // counted.
    EXPECT_EQ(Switcher().GetRiffCount(), 4u);

    ExpectDialog("Cannot duplicate the SongLayers", kButtonOK);
    Command(kCmdCopyRiff, {{kKeyRiff, Switcher().GetSongLayersRiff()}});
    EXPECT_EQ(App().FindNode<DStringNode>("status")->Value(), "");
}

TEST_F(Riffs, ADuplicateOutlivesItsOriginalAndKeepsTheFolderFromNewRiffs)
{
    DRiffBay& source = AddPhraseRiff();
    // Names are copied out because the references go stale: this riff is deleted, and opening the
    // song replaces the others.
    const std::string sourceName = source.Name();
    Command(kCmdCopyRiff);
    const std::string copyName = CurrentRiff().Name();
    ExpectDialog("delete this riff");
    Command(kCmdDeleteRiff, {{kKeyRiff, &source}});
    EXPECT_FALSE(Switcher().FindRiffByName(sourceName));

    // Saving and opening again means that the folder in use must be known from the song file, not
    // just from the running session.
    ExpectFileDialog("Save Song", mFolder + "Song.fgs");
    Command(kCmdSaveSong);
    ExpectFileDialog("Open", mFolder + "Song.fgs");
    Command(kCmdOpenSong);
    Command(kCmdNewRiff);
    const DRiffBay* copy = Switcher().FindRiffByName(copyName);
    ASSERT_TRUE(copy);
    // The copy's take lies in a folder made for the deleted riff. A new riff given that folder
    // could overwrite it.
    EXPECT_NE(CurrentRiff().GetFolder(), copy->GetFolder());
    EXPECT_EQ(FromInterleaved(ReadFile(copy->GetLayer(0)->GetFilePath())), Phrase());
}

TEST_F(Riffs, ALayerIsDeletedOnlyWhenUnlockedAndConfirmed)
{
    DRiffBay& riff = AddPhraseRiff();
    // Sets up the answer, tries to delete the first layer and returns how many layers are left.
    // The two refusals come first, so that the same layer serves all three tries.
    const auto tryToDelete = [&](const char* dialog, DCommandId answer) {
        ExpectDialog(dialog, answer);
        Command(kCmdDeleteLayer, {{kKeyTarget, riff.GetLayer(0)}});
        return riff.GetRecorder()->CountActiveLayers();
    };
    riff.GetLayer(0)->SetLocked(true);
    EXPECT_EQ(tryToDelete("is locked", kButtonOK), 1u);
    riff.GetLayer(0)->SetLocked(false);
    EXPECT_EQ(tryToDelete("gone forever", kButtonNo), 1u);
    EXPECT_EQ(tryToDelete("gone forever", kButtonYes), 0u);
}

TEST_F(Riffs, AnExportedRiffComesBackWithItsTakeAndADamagedOneIsReported)
{
    AddPhraseRiff().SetTitle("Verse");
    ExpectExport(DExportOption::RiffFile);
    // The name has a dot in it on purpose: the extension must be added to give v1.2.fgr, not put
    // in place of ".2".
    ExpectFileDialog("Save a Riff", mFolder + "v1.2");
    Command(kCmdSaveRiff);

    Import(mFolder + "v1.2.fgr");
    // The original is still in the song under its title, so the imported riff gets a number.
    EXPECT_EQ(CurrentRiff().GetTitle(), "Verse(1)");
    EXPECT_EQ(FromInterleaved(ReadFile(CurrentRiff().GetLayer(0)->GetFilePath())), Phrase());

    // The damaged file must add nothing: the count stays at three, for the riff from the launch,
    // the phrase and the one imported above.
    WriteFile(mFolder + "bad.fgr", "not a zip");
    ExpectDialog("unable to import bad.fgr", kButtonOK);
    Command(kCmdOpenRiff, {{kKeyFileToImport, mFolder + "bad.fgr"}});
    EXPECT_EQ(Switcher().GetRiffCount(), 3u);
}

TEST_F(Riffs, AnImportedSongReplacesTheSongLayersOnlyWhenAllowed)
{
    AddPhraseRiff();
    ExpectFileDialog("Save Song", mFolder + "Song.fgs");
    Command(kCmdSaveSong);
    const DNodeRef songLayers(Switcher().GetSongLayersRiff());

    // The song file holds two riffs besides its song layers, so the count goes from two to four.
    // With the answer No, the present song layers must stay the same object.
    Import(mFolder + "Song.fgs");
    ASSERT_TRUE(PumpUntil([&] { return Switcher().GetRiffCount() == 4; }));
    Settle();
    EXPECT_EQ(Switcher().GetSongLayersRiff(), songLayers.Get<DRiffBay>());

    // Without a path in the command, the file is asked for first. Yes then lets the file's song
    // layers in, along with two more riffs.
    ExpectFileDialog("Import Riff", mFolder + "Song.fgs");
    ExpectDialog("only one \"SongLayers\"", kButtonYes);
    Command(kCmdOpenRiff);
    ASSERT_TRUE(PumpUntil([&] { return Switcher().GetRiffCount() == 6; }));
    Settle();
    // Without this check, a song left with no song layers at all would pass the comparison below.
    ASSERT_TRUE(Switcher().GetSongLayersRiff());
    EXPECT_NE(Switcher().GetSongLayersRiff(), songLayers.Get<DRiffBay>());
}

TEST_F(Riffs, EveryRiffIsExportedAsLayersAndDrumsApart)
{
    // Taken before the phrase riff is added, which then becomes current.
    DRiffBay& first = CurrentRiff();
    first.GetDrummerBay()->GetDrummer()->SetPower(true);
    DRiffBay& verse = AddPhraseRiff();
    verse.SetTitle("Verse");
    verse.GetMetronome()->PartNode().SetValue("Click");
    verse.GetMetronome()->SetPower(true);
    Settle();

    ExpectExport(DExportOption::AllRiffsToWav);
    ExpectFileDialog("Export All Riffs", mFolder + "Gig");
    Command(kCmdSaveRiff);
    std::vector<std::string> files;
    ListFilesRecursive(mFolder + "Gig/*.wav", files);
    // The list is complete as well as ordered: the first riff has only drums and so gets no bounce
    // file, while Verse gets one file for its layer and one for its metronome.
    ASSERT_THAT(files, testing::ElementsAre(testing::HasSubstr("/120bpm_Verse2/bounce"),
                                            testing::EndsWith("/120bpm_Verse2/drums_120bpm_Verse2.wav"),
                                            testing::HasSubstr("/drums_120bpm_riff1")));
    EXPECT_NEAR(Onset(Decode(files[0])), Onset(Phrase()), 2);

    // A click on each beat, and none of the layer between the second and the third.
    const StereoSignal clicks = Decode(files[1]);
    EXPECT_EQ(clicks.Frames(), kBarFrames);
    EXPECT_NEAR(Onset(clicks), 0, 300);
    // The third beat is at frame 44100 and the search starts at 33075, after the second click. The
    // phrase sounds from 22050 to 66150, so if the layer had leaked into this file, the onset
    // would be found right at 33075.
    EXPECT_NEAR(Onset(clicks, kBarFrames * 3 / 8), kBarFrames / 2, 300);

    const StereoSignal drums = Decode(files[2]);
    EXPECT_EQ(static_cast<int64_t>(drums.Frames()), first.GetTransport()->LengthInSamples());
    EXPECT_GT(drums.Peak(), 0.1f);
    ExpectStudioAtRest();
}

TEST_F(Riffs, AFailedExportIsReportedAndTheNextStartsAtTheFirstRiff)
{
    CurrentRiff().GetDrummerBay()->GetDrummer()->SetPower(true);
    AddPhraseRiff().SetTitle("Verse");
    // A folder cannot be created where a plain file has the name, so this export fails partway.
    WriteFile(GetExportPresetsFolder() + "Bad", "a file in the folder's place");
    ExpectExport(DExportOption::AllRiffsToWav);
    ExpectFileDialog("Export All Riffs", mFolder + "Bad");
    ExpectDialog("unable to create the directory", kButtonOK);
    Command(kCmdSaveRiff);
    ExpectStudioAtRest();

    ExpectExport(DExportOption::AllRiffsToWav);
    ExpectFileDialog("Export All Riffs", mFolder + "Good");
    Command(kCmdSaveRiff);
    std::vector<std::string> files;
    ListFilesRecursive(mFolder + "Good/*.wav", files);
    // The drums of the first riff and the layer of Verse. A run that carried on from where the
    // failed one stopped could miss the first.
    EXPECT_EQ(files.size(), 2u);
}

TEST_F(Riffs, ADrumRenderThatFillsTheDiskEndsTheExportAndRestoresTheStudio)
{
    CurrentRiff().GetDrummerBay()->GetDrummer()->SetPower(true);
    // The object is named so that it lasts to the end of the test; a temporary would be gone
    // before the export began.
    const FullDisk fullDisk(200'000);
    ExpectExport(DExportOption::AllRiffsToWav);
    ExpectFileDialog("Export All Riffs", mFolder + "Full");
    // Two dialogs in this order: the failed write itself, then the end of the mix-down.
    ExpectDialog("File Write Failed", kButtonOK);
    ExpectDialog("error occurred during mix down", kButtonOK);
    Command(kCmdSaveRiff);
    ExpectStudioAtRest();
}

TEST_F(Riffs, TheMixHoldsTheSongInEveryFormat)
{
    DRiffBay& riff = AddPhraseRiff();
    AppendToSong(riff);
    AppendToSong(riff);
    const std::pair<DMixFormat, std::string> mixes[] = {{DMixFormat::Wav16, "16.wav"},
                                                        {DMixFormat::WavFloat, "32.wav"},
                                                        {DMixFormat::OggHighQuality, "high.ogg"},
                                                        {DMixFormat::OggLowQuality, "low.ogg"}};
    for (const auto& [format, name] : mixes) {
        SCOPED_TRACE(name);
        ExpectMix(format);
        ExpectFileDialog("Save Song", mFolder + name);
        Command(kCmdMixSong);
        const StereoSignal mix = Decode(mFolder + name);
        EXPECT_GE(mix.Frames(), 2 * kBarFrames);
        // At least the two bars, 176400 frames, and at most one tail and a little rounding more,
        // 224596 in all.
        EXPECT_LE(mix.Frames(), 2 * kBarFrames + kTailFrames + 4096);
        EXPECT_NEAR(Onset(mix), Onset(Phrase()), 300);
        // Taking the difference cancels any delay that shifts the whole mix, so the distance
        // between the bars can be checked more tightly than the onset itself.
        EXPECT_NEAR(Onset(mix, kBarFrames) - Onset(mix), kBarFrames, 100);
        EXPECT_NEAR(mix.Peak(), 0.25f, 0.05f);
    }
    // A float takes four bytes and a 16-bit sample two. The 100 bytes allow for the headers.
    EXPECT_NEAR(GetFileSize(mFolder + "32.wav"), 2 * GetFileSize(mFolder + "16.wav"), 100);
    ExpectStudioAtRest();
}

TEST_F(Riffs, AMixBecomesARiffWithoutTheMasterGain)
{
    DRiffBay& riff = AddPhraseRiff();
    AppendToSong(riff);
    AppendToSong(riff);
    // The gain is set away from 1 so that its effect would show: if it went into the bounce, the
    // peak would be 0.125 instead of 0.25, and playing the new riff would apply it a second time.
    App().Graph().masterGain->SetValue(0.5f);
    ExpectMix(DMixFormat::NewRiff);
    Command(kCmdMixSong);

    ASSERT_NE(&CurrentRiff(), &riff);
    EXPECT_EQ(CurrentRiff().GetTransport()->GetLength(), 2);
    const StereoSignal bounce = FromInterleaved(ReadFile(CurrentRiff().GetLayer(0)->GetFilePath()));
    // Exactly two bars with no tail, unlike a mix to a file, since the riff has to loop on the
    // bar.
    EXPECT_EQ(bounce.Frames(), 2 * kBarFrames);
    EXPECT_NEAR(Onset(bounce), Onset(Phrase()), 2);
    EXPECT_NEAR(Onset(bounce, kBarFrames), kBarFrames + Onset(Phrase()), 2);
    EXPECT_NEAR(bounce.Peak(), 0.25f, 0.01f);

    // The user's own setting must be back once the mix is done.
    EXPECT_FLOAT_EQ(App().Graph().masterGain->GetValue(), 0.5f);
    std::vector<std::string> leftovers;
    DPath::Glob(App().GetSongWorkFolder() + "*MixToRiff*", leftovers);
    EXPECT_THAT(leftovers, testing::IsEmpty());
    ExpectStudioAtRest();
}

TEST_F(Riffs, AMixThatFillsTheDiskRestoresTheStudioAndLeavesNoFile)
{
    DRiffBay& riff = AddPhraseRiff();
    AppendToSong(riff);
    App().Graph().masterGain->SetValue(0.5f);
    // Stays in force for both mixes below, the one into a riff and the one into a file.
    const FullDisk fullDisk(200'000);

    ExpectMix(DMixFormat::NewRiff);
    ExpectDialog("File Write Failed", kButtonOK);
    ExpectDialog("error occurred during mix down", kButtonOK);
    Command(kCmdMixSong);
    // No half-finished riff may be added or made current.
    EXPECT_EQ(&CurrentRiff(), &riff);
    EXPECT_FLOAT_EQ(App().Graph().masterGain->GetValue(), 0.5f);
    ExpectStudioAtRest();

    ExpectMix(DMixFormat::Wav16);
    ExpectFileDialog("Save Song", mFolder + "Mix.wav");
    ExpectDialog("File Write Failed", kButtonOK);
    ExpectDialog("error occurred during mix down", kButtonOK);
    Command(kCmdMixSong);
    // The option -A lists hidden files too, so a temporary file left under a dotted name would
    // also be noticed.
    EXPECT_EQ(RunCommand("ls -A " + mFolder).output, "");
    ExpectStudioAtRest();
}

TEST_F(Riffs, PresetsGoThroughFilesAndMissingLoopsAreAskedAboutOnce)
{
    DRiffBay& riff = CurrentRiff();
    riff.GetMetronome()->SetPower(true);
    ExpectFileDialog("Save a backup preset", mFolder + "Mine");
    Command(kCmdSaveBackupPreset, {{kKeyRiff, &riff}});
    // Switched off after saving, so that only the preset can switch it on again below.
    riff.GetMetronome()->SetPower(false);

    const DMessagePtr preset = ReadMessageFile(mFolder + "Mine.fgp");
    preset->SetString("PRESET.fourrex.path0", "/gone/a.wav");
    preset->SetString("PRESET.fourrex.path1", "/gone/b.wav");
    WriteMessageFile(mFolder + "Mine.fgp", preset);
    ExpectFileDialog("Open an backup preset", mFolder + "Mine.fgp");
    // Two loops are missing but only one question is expected. No leaves them out, and the rest of
    // the preset still has to be applied.
    ExpectDialog("is missing", kButtonNo);
    Command(kCmdOpenBackupPreset, {{kKeyRiff, &riff}});
    EXPECT_TRUE(riff.GetMetronome()->IsPowerOn());

    WriteFile(mFolder + "noise.wav", "not a loop");
    ExpectFileDialog("Select a rex file", mFolder + "noise.wav");
    ExpectDialog("Error opening file : " + mFolder, kButtonOK);
    Command(std::string(kCmdOpenRex) + "2");
}

TEST_F(Riffs, TheMonitorsEffectsSurviveSwitchingOffAndADeclinedQuestion)
{
    DRiffLayerBay& monitor = *App().Graph().monitor;
    auto* reverb = monitor.FindNode<DEffectBay>("Reverb");
    auto* request = App().FindNode<DStringNode>("inputmonitor");
    // Without an answer no dialog is expected, which is the case for switching off.
    const auto ask = [&](const char* value, DCommandId answer = kNoCommand) {
        if (answer != kNoCommand)
            ExpectDialog("disable Hardware Monitoring", answer);
        request->SetValue(value);
        Settle();
    };

    ask("on", kButtonYes);
    EXPECT_FALSE(monitor.IsSuspended());
    EXPECT_EQ(UserSettings()->StringOr(kPrefInputMonitor), "on");
    reverb->SetBypass(false);
    ask("off");
    EXPECT_TRUE(monitor.IsSuspended());
    // Changed while the monitor is off. The reverb must still come back switched on at the end, so
    // switching on has to restore the state from the moment of switching off.
    reverb->SetBypass(true);

    // Declining puts the request back to "off" and must not touch the remembered effects, which
    // the next yes brings back.
    ask("on", kButtonNo);
    EXPECT_EQ(request->Value(), "off");
    EXPECT_TRUE(monitor.IsSuspended());
    ask("on", kButtonYes);
    EXPECT_TRUE(reverb->IsSwitchedOn());
}

} // namespace
} // namespace marrowfen::test
