/*
 * Follows a recorder's layers through their lives: opening files, duplicating, dragging to another
 * riff, saving, loading, reserving slots and exporting. A slot refers to a file, and several slots
 * may share one, so many tests ask whether the file still exists as well as what is heard.
 * Requests that open files finish later, which is why Settle stands between a message and its
 * checks. Exports are read back through an outside program, so that the recorder's own reader
 * cannot hide an error.
 */
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"
#include "support/TestEnvironment.h"
#include "support/foundation/AudioThreadWatch.h"
#include "support/riffs/RecorderRig.h"

#include <gmock/gmock.h>

#include <thread>

namespace marrowfen::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class RecorderLayers : public testing::Test, protected RecorderRig {
protected:
    static std::vector<unsigned> Active(const DRiffRecorderBay& of)
    {
        std::vector<unsigned> indices;
        of.GetActiveLayers(indices);
        return indices;
    }

    // DuplicateLayer takes the source's index and replaces it with the slot of the copy. Returns
    // that slot, or -1 when there was nothing to copy.
    int Duplicate(int index) { return recorder.DuplicateLayer(index) ? index : -1; }

    /// The riff's saved values, by way of their text, as another riff would find them.
    DMessagePtr SavedFor(const RecorderHost& other)
    {
        const DMessagePtr saved = MakeMessage();
        riff.WriteMeta(saved);
        saved->ReplaceKeyPrefix(riff.Path(), other.Path());
        WriteMessageFile(workFolder + "saved.rif", saved);
        return ReadMessageFile(workFolder + "saved.rif");
    }

    std::vector<std::string> Export(bool useFloat)
    {
        // A new folder for each export keeps the files of an earlier one out of the list. The
        // member remembers it for Exported.
        exportFolder = MakeScratchFolder() + '/';
        recorder.ExportLayers(exportFolder + "song.wav", "Song", useFloat);
        std::vector<std::string> names;
        DPath::Glob(exportFolder + "*", names);
        for (std::string& name : names)
            name = FileNameOf(name);
        return names;
    }

    /// An exported file as another program reads it.
    StereoSignal Exported(const std::string& name) const
    {
        // The leading dot keeps this file out of what the pattern * matches.
        const std::string raw = exportFolder + ".raw";
        EXPECT_EQ(RunCommand("sox '" + exportFolder + name + "' -t f32 '" + raw + "'").status, 0);
        const std::string bytes = ReadFile(raw);
        // Each frame takes 8 bytes: two channels of 32-bit floats.
        StereoSignal signal = StereoSignal::Constant(bytes.size() / 8, 0, 0);
        LayerFormat{true, true}.Decode(bytes.data(), signal.Frames(), signal.left.data(), signal.right.data());
        return signal;
    }

    const StereoSignal noise = StereoSignal::Noise(10000, 0.25f);
    std::string exportFolder;
};

TEST_F(RecorderLayers, OpensOnlyLayerFilesOfAtLeastAChunk)
{
    const struct {
        const char* name;
        int bytes;
        int64_t frames;
        // The accepted files show the frame sizes: 65,536 bytes are 16,384 frames of 4 bytes, and
        // 80,000 bytes of psf are 10,000 frames of 8. The first refused file is one byte below the
        // minimum, and the next shows that the case of an extension counts.
        const char* problem;
    } files[] = {{"a.psi", 65536, 16384, ""},
                 {"b.psf", 80000, 10000, ""},
                 {"c.paf", 80000, 20000, ""},
                 {"d.psi", 65535, 0, "Open Layer: PSI File BlockSize is too short"},
                 {"e.PSI", 80000, 0, "Open Layer: Layer Stream Failed Not An Audio File"},
                 {"f.wv", 0, 0, "Open Layer: WAVPACK File size is zero"},
                 {"g.wv", 80000, 0, "Open Layer: WAVPACK File cannot be opened"}};
    for (const auto& file : files) {
        WriteFile(takeFolder + file.name, std::string(file.bytes, '\0'));
        DLayerSlot slot("slot");
        EXPECT_EQ(recorder.OpenLayer(slot, takeFolder + file.name), file.frames > 0) << file.name;
        EXPECT_EQ(slot.length, file.frames) << file.name;
        if (file.frames == 0) {
            // The same file is opened without the recorder to see the reason, since OpenLayer
            // itself returns only false.
            EXPECT_THAT([&] { OpenLayerFile(takeFolder + file.name, StreamMode::Read, nullptr); },
                        testing::ThrowsMessage<DException>(HasSubstr(file.problem)));
        }
    }
}

TEST_F(RecorderLayers, DuplicatesKeepTheFileUntilTheLastOfThemGoes)
{
    const std::string file = AddLayer(1, noise, 300);
    recorder.GetLayerSlot(1)->name = "take007";
    // Slot 3 is empty, so there is nothing to copy. The copies that follow go to the lowest free
    // slots, 0 and then 2, the second being a copy of a copy.
    EXPECT_EQ(Duplicate(3), -1);
    EXPECT_EQ(Duplicate(1), 0);
    EXPECT_EQ(Duplicate(0), 2);
    EXPECT_NEAR(Play(kLoop).Peak(), 3 * noise.Peak(), 0.01);

    // Closes the original first. Its name must still be found through Owner, and the copies must
    // go on playing.
    recorder.CloseLayer(1);
    EXPECT_EQ(recorder.GetLayerSlot(2)->Owner().name, "take007");
    recorder.CloseLayer(2);
    // The layer begins at 300, so its 10,000 frames are compared from there. A result of -1 means
    // that no frame differs.
    EXPECT_EQ(FirstDifference(Play(10300).Slice(300, 10000), WithLayerFades(noise)), -1);
    EXPECT_TRUE(DPath::Exists(file));

    recorder.CloseLayer(0);
    EXPECT_EQ(Play(kLoop).Peak(), 0);
    // Only now, with the last slot closed, is the file deleted.
    EXPECT_FALSE(DPath::Exists(file));
}

TEST_F(RecorderLayers, ADraggedLayerBringsItsSettingsAndOutlivesItsSource)
{
    const std::string file = AddLayer(1, noise);
    riff.GetLayer(1)->SetTitle("Bass");
    RecorderHost& other = AddRiff("riff3");
    const DMessagePtr drag =
        MakeMessage(kMsgAddLayer, {{kKeyFullPath, file}, {kKeyStartOffset, 50}, {kKeyPath, riff.GetLayer(1)->Path()}});
    // Adds the source strip's settings under its own path, which kKeyPath names, so that the
    // receiver can find them and take them over.
    riff.GetLayer(1)->WriteMeta(drag);

    {
        // The request reaches the audio thread, which leaves the file to the main thread.
        const AudioThreadWatch watch;
        other.recorder->SendMessage(other.recorder, drag);
        Settle();
    }
    EXPECT_EQ(other.GetLayer(0)->GetTitle(), "Bass");
    // The start offset of 50 plus the 10,000 frames of noise.
    EXPECT_EQ(other.recorder->GetLayerSlot(0)->End(), 10050);

    // Closing the source would delete the file if the other riff did not use it as well.
    recorder.CloseLayer(1);
    Settle();
    EXPECT_TRUE(DPath::Exists(file));
}

TEST_F(RecorderLayers, SavedLayersComeBackTheSame)
{
    // Slot 0 gets a recorded take, slot 2 an added file and slot 1 a copy of it, so each origin of
    // a layer is saved.
    transport.Record();
    Advance(kLoop + 1000);
    Stop();
    AddLayer(2, noise, 300);
    ASSERT_EQ(Duplicate(2), 1);
    riff.GetLayer(2)->SetMute(true);

    RecorderHost& other = AddRiff("riff3");
    const DMessagePtr saved = SavedFor(other);
    other.ReadMeta(saved);
    const DMessagePtr again = MakeMessage();
    // The layers open after ReadMeta returns, so writing before this would miss them.
    Settle();
    other.WriteMeta(again);

    EXPECT_EQ(saved->Int64Or(other.recorder->Path() + ".layernameindex", 0), 3);
    // The copy in slot 1 refers to the file of slot 2, and the path is relative to the work
    // folder.
    EXPECT_EQ(saved->StringOr(other.recorder->Path() + ".layer1.fullpath"), "riff2/added2.psf");
    EXPECT_EQ(again->ToMetaText(), saved->ToMetaText());
    EXPECT_THAT(other.events, ElementsAre("recorded 0", "recorded 1", "recorded 2"));
    EXPECT_EQ(engine.AppMessages().Count(kMsgPopStatus), 1u);
}

TEST_F(RecorderLayers, ALayerWhoseSlotIsTakenMovesWithItsSettingsAndALostOneIsDropped)
{
    const std::string file = AddLayer(0, noise);
    AddLayer(1, noise);
    const std::string lost = AddLayer(3, noise);
    riff.GetLayer(0)->SetTitle("Bass");
    riff.GetLayer(1)->SetTitle("Lead");
    // The layer is still listed in the saved values, but its file is gone when they are read.
    std::remove(lost.c_str());

    RecorderHost& other = AddRiff("riff3");
    // Occupies slot 0 of the other riff before the saved layers come in.
    other.recorder->Handle(MakeMessage(kMsgAddLayer, {{kKeyFullPath, file}}));
    Settle();
    other.ReadMeta(SavedFor(other));

    // The first event is the layer already there. Bass then moves from 0 to 1, which pushes Lead
    // from 1 to 2, each with its title, and the lost layer 3 is deleted.
    EXPECT_THAT(other.events, ElementsAre("recorded 0", "recorded 1", "recorded 2", "deleted 3", "reordered"));
    EXPECT_EQ(other.GetLayer(0)->GetTitle(), "layer0");
    EXPECT_EQ(other.GetLayer(1)->GetTitle(), "Bass");
    EXPECT_EQ(other.GetLayer(2)->GetTitle(), "Lead");
}

TEST_F(RecorderLayers, NoSongOrPeerReachesAFileOutsideTheWorkFolderOrASlotThatIsNone)
{
    // The work folder's path ends in a slash, which is cut off so that FolderOf gives the parent.
    const std::string outside = FolderOf(workFolder.substr(0, workFolder.size() - 1)) + "mine.psf";
    // This is the outside file itself, with valid audio in it, so that its absence cannot be the
    // reason for a refusal.
    WriteLayerFile("../../mine.psf", noise);
    WriteLayerFile("good.psf", noise);

    for (const std::string& path : {outside, workFolder + "../mine.psf", std::string("../mine.psf"),
                                    std::string("../../mine.psf"), std::string("riff2/../../mine.psf")}) {
        // Each path is tried by three routes: a request to add a layer, the arrival of a file, and
        // a saved song.
        recorder.Handle(MakeMessage(kMsgAddLayer, {{kKeyFullPath, path}, {kKeyLayerFileName, path}}));
        recorder.Handle(MakeMessage(kMsgLayerFileArrived, {{kKeyLayerId, 1}, {kKeyFullPath, path}}));
        Settle();
        const std::string key = recorder.Path() + ".layer2";
        recorder.ReadMeta(MakeMessage(kMsgReadMeta, {{key, path}, {key + ".fullpath", path}}));
    }
    // The slots run from 0 to 3, so -1 and 4 lie just beyond them. 1 << 32 would become slot 0 if
    // it were cut to 32 bits. The file is a good one, so only the number can be refused.
    for (const int64_t id : {int64_t{-1}, int64_t{4}, int64_t{1} << 32})
        for (const int32_t what : {kMsgAddLayer, kMsgLayerFileArrived})
            recorder.Handle(MakeMessage(what, {{kKeyLayerId, id}, {kKeyFullPath, "riff2/good.psf"}}));
    Settle();
    EXPECT_THAT(Active(recorder), ElementsAre());

    // The same file with a proper slot is accepted, which shows that the refusals above had to do
    // with the numbers.
    recorder.Handle(MakeMessage(kMsgLayerFileArrived, {{kKeyLayerId, 1}, {kKeyFullPath, "riff2/good.psf"}}));
    Settle();
    EXPECT_THAT(Active(recorder), ElementsAre(1));
    EXPECT_TRUE(DPath::Exists(outside));
}

TEST_F(RecorderLayers, AReservedRecorderUsesOnlyGrantedSlots)
{
    recorder.SetReserved(true);
    // Of these only 3 and 1 are slots. They are used in the order they were granted, so the
    // recording takes 3.
    for (const int64_t id : {99, 3, -1, 1})
        recorder.PushReservedLayer(id);

    transport.Record();
    Advance(1000);
    Stop();
    EXPECT_THAT(riff.events, ElementsAre("added 3", "removed 3"));
    // The short take was removed and its slot went back to the end of the queue, so 1 now comes
    // before 3.
    EXPECT_EQ(recorder.PopReservedLayer(), 1);
    EXPECT_EQ(recorder.PopReservedLayer(), 3);

    int index = 2;
    // All the slots are empty, but none is granted any more, so none counts as free.
    EXPECT_FALSE(recorder.GetFreeSlot(index));

    ASSERT_TRUE(recorder.LockReservations(1'000'000));
    // Grants a slot while this thread holds the reservations, then releases them from the other
    // thread, so the lock must not be bound to the thread that took it. GetFreeSlot has to see the
    // grant and answers 0, not the 2 it was passed.
    const std::jthread client([&] {
        recorder.PushReservedLayer(0);
        recorder.UnlockReservations();
    });
    EXPECT_TRUE(recorder.GetFreeSlot(index));
    EXPECT_EQ(index, 0);
}

TEST_F(RecorderLayers, ExportsLineUpWithTheLoop)
{
    AddLayer(0, noise, 1000);
    // The copy yields no file of its own: the export below contains only one.
    ASSERT_EQ(Duplicate(0), 1);
    recorder.GetLayerSlot(0)->name = "take002";
    riff.GetLayer(0)->SetTitle("Bass");
    // With an effect switched on there is a preset to export beside the audio.
    riff.GetLayer(0)->ReadLayerSettings(MakeMessage(kMsgData, {{"PRESET.Echo.bypass", "on"}}));
    StereoSignal expected = StereoSignal::Constant(1000, 0, 0);
    expected.Append(noise);

    riff.songLayers = true;
    // The file's name joins the layer's title and the number of its take.
    ASSERT_THAT(Export(true), ElementsAre("Bass_002.wav"));
    EXPECT_EQ(FirstDifference(Exported("Bass_002.wav"), expected), -1);
    EXPECT_TRUE(DPath::IsFile(GetExportPresetsFolder() + "Song/Verse2_Bass_002.fgp"));

    riff.songLayers = false;
    // Without songLayers the file is filled up to the loop's length: 1000 frames of silence and
    // 10,000 of noise leave kLoop - 11,000.
    expected.Append(StereoSignal::Constant(kLoop - 11000, 0, 0));
    Export(false);
    // The tolerance is slightly more than one step of 16-bit audio, 1/32,768 or about 3.1e-5.
    EXPECT_EQ(FirstDifference(Exported("Bass_002.wav"), expected, 4e-5f), -1);
    // Four bytes a frame, two channels of 16 bits, with up to 200 bytes for all else in the file.
    EXPECT_LT(GetFileSize(exportFolder + "Bass_002.wav"), 4 * kLoop + 200);
    EXPECT_THAT(ReadFile(exportFolder + "Bass_002.wav"), HasSubstr("acid"));
}

TEST_F(RecorderLayers, ExportsStayInTheirFolderApartFromEachOtherAndEndWithAShortSource)
{
    for (const int slot : {0, 1, 2}) {
        // Overwrites the file of a layer that is already open with a few bytes, so the export
        // meets an early end. It still has to reach the loop's full length.
        WriteFile(AddLayer(slot, noise), "cut short");
        riff.GetLayer(slot)->SetTitle(slot == 2 ? "up/../../down" : "Bass");
    }
    // Equal titles are numbered apart, and the slashes in a title become underscores, so it cannot
    // lead into another folder.
    EXPECT_THAT(Export(false), ElementsAre("Bass.wav", "Bass_2.wav", "up_.._.._down.wav"));
    EXPECT_EQ(Exported("Bass_2.wav").Frames(), static_cast<size_t>(kLoop));
}

TEST_F(RecorderLayers, ATakeIsExportedWholeBeforeTheDiskHasCaughtUp)
{
    const StereoSignal played = StereoSignal::Noise(kLoop);
    engine.SetInput(played);
    // Holds back the writing of the take, so the export can be whole only if it also uses what has
    // not reached the disk.
    diskIsStalled = true;
    transport.Record();
    Advance(kLoop + 1000);

    ASSERT_THAT(Export(true), ElementsAre("take001.wav"));
    EXPECT_EQ(FirstDifference(Exported("take001.wav"), played), -1);
}

} // namespace
} // namespace marrowfen::test
