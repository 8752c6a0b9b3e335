// Riff archives, the settings that they bring along, and the names of exports. None of it needs a window.

#include "app/DRiffArchive.h"
#include "app/DWaveExport.h"
#include "app/RiffSettings.h"
#include "foundation/files/ContentFiles.h"
#include "foundation/files/DPath.h"
#include "foundation/files/DZipArchive.h"
#include "riffs/recorder/DRiffRecorderBay.h"
#include "support/TestEnvironment.h"
#include "support/foundation/SmallDisk.h"
#include "support/riffs/RiffRig.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// Builds riff archives, good and damaged, from small texts, and checks what DRiffArchive,
// PackRiff, the riff settings and the export names make of them. MakeFolder writes files to a new
// scratch folder, MakeArchive zips such a folder, and LayerLines writes the lines that tie a riff
// to its recordings. MakeHostileArchive and MakeArchiveWithTwins go entry by entry, for names that
// zipping a folder cannot give. Reading an archive comes before unpacking it, and both steps can
// throw.
std::string MakeFolder(const Files& files)
{
    const std::string folder = MakeScratchFolder() + "/";
    for (const auto& [name, bytes] : files)
        WriteFile(folder + name, bytes);
    return folder;
}

std::string MakeArchive(const std::string& name, const Files& files)
{
    const std::string path = MakeScratchFolder() + "/" + name;
    // Zips from within the folder, so the entries are named as in the list, with no scratch path
    // before them.
    EXPECT_EQ(RunCommand("cd " + MakeFolder(files) + " && zip -qr " + path + " .").status, 0);
    return path;
}

// For riff1, layer 0, "riffs/riff1/" and "a.psi" it gives ".riff1.recorder.layer0" with the value
// "a.psi", and ".riff1.recorder.layer0.fullpath" with "riffs/riff1/a.psi".
std::string LayerLines(const std::string& riff, int layer, const std::string& folder, const std::string& file)
{
    const std::string key = "\"." + riff + ".recorder.layer" + std::to_string(layer);
    return key + "\":\"" + file + "\"\n" + key + ".fullpath\":\"" + folder + file + "\"\n";
}

TEST(RiffArchive, ASongsRiffsBringTheirLayersFromWhicheverFolderHoldsThem)
{
    DRiffArchive archive(
        MakeArchive("Song.FGS", {{"song.sng", "\"a\":1"},
                                 {"riffs/riff1/riff1.rif", LayerLines("riff1", 0, "riffs/riff1/", "a.psi")},
                                 {"riffs/riff1/riff2.rif", LayerLines("riff2", 0, "riffs/riff1/", "a.psi")},
                                 {"riffs/riff1/a.psi", "take"},
                                 {"riffs/riff3/riff3.rif", LayerLines("riff3", 5, "riffs/riff1/", "a.psi")},
                                 {"riffs/TAPERIFF/TAPERIFF.rif", "\".TAPERIFF.title\":\"x\""}}));
    std::map<std::string, ArchivedRiff> riffs;
    for (const ArchivedRiff& riff : archive.Riffs())
        riffs[riff.prefix] = riff;
    // Checked before the map is indexed, since looking up a missing prefix would quietly add an
    // empty riff.
    ASSERT_EQ(riffs.size(), 4u);
    // The group goes by the folder that the riff's file lies in: riff1 and riff2 share one, while
    // riff3 has its own although its layer lies in riff1's folder.
    EXPECT_EQ(riffs[".riff1"].group, riffs[".riff2"].group);
    EXPECT_NE(riffs[".riff1"].group, riffs[".riff3"].group);
    EXPECT_TRUE(riffs[".TAPERIFF"].isSongLayers);
    EXPECT_FALSE(riffs[".riff1"].isSongLayers);

    const std::string folder = MakeFolder({});
    const DMessagePtr values = archive.Unpack(riffs[".riff3"], folder);
    // The recording lands directly in the target folder, without the folders that it had in the
    // song, so the old full path no longer holds and is dropped from the values.
    EXPECT_EQ(ReadFile(folder + "a.psi"), "take");
    EXPECT_FALSE(values->Has(".riff3.recorder.layer5.fullpath"));
}

TEST(RiffArchive, LayersThatDeclareMoreThanTheDiskHoldsAreRefusedBeforeAnyIsUnpacked)
{
    const SmallDisk disk;
    const std::string path = MakeArchive(
        "Zeros.fgr", {{"Zeros.rif", LayerLines("Zeros", 0, "", "a.psi") + LayerLines("Zeros", 1, "", "zeros.psi")},
                      {"a.psi", "take"},
                      {"zeros.psi", std::string(1000, '\0')}});
    // The entry really holds 1000 bytes, but now claims 3,000,000,000, more than the small disk
    // has. The refusal must rest on the declared size.
    OverstateZipEntry(path, "zeros.psi", 3'000'000'000);
    DRiffArchive archive(path);
    ASSERT_EQ(archive.Riffs().size(), 1u);

    const std::string folder = disk.Folder() + "unpacked/";
    EXPECT_THAT([&] { archive.Unpack(archive.Riffs()[0], folder); },
                testing::ThrowsMessage<DException>(testing::EndsWith("The disk is full.")));
    // These 4 bytes would have fitted, so their absence shows that the sizes are checked before
    // the first layer is written.
    EXPECT_FALSE(DPath::Exists(folder + "a.psi"));
}

TEST(RiffArchive, WhatCannotBeReadIsAnError)
{
    // The first file is no zip. The second is a sound zip with a riff file that cannot be read.
    EXPECT_THROW(DRiffArchive(MakeFolder({{"x.fgr", "no zip"}}) + "x.fgr"), DException);
    EXPECT_THROW(DRiffArchive(MakeArchive("x.fgr", {{"x.rif", "\x01\x02"}})), DException);
}

/// An archive whose entries are named as it pleases, as only a hand-made one would be.
std::string MakeHostileArchive(const std::vector<std::pair<std::string, std::string>>& entries)
{
    const std::string path = MakeScratchFolder() + "/Hostile.fgr";
    const auto zip = DZipArchive::Create(path);
    for (const auto& [name, bytes] : entries) {
        const std::string file = MakeFolder({{"entry", bytes}}) + "entry";
        EXPECT_TRUE(zip->AddFile(file, name));
    }
    EXPECT_TRUE(zip->Commit());
    return path;
}

/// Two entries of one name, which no zip library writes: the second goes in under a name of the same length, which is
/// then overwritten in the file's bytes.
std::string MakeArchiveWithTwins(const std::string& name, const std::string& bytes)
{
    // "Verse.rif" goes in as "Verse.ri~". The equal length keeps the sizes and offsets within the
    // zip valid after the renaming. A name that itself ends in "~" must not be passed, as the loop
    // below would go on finding it.
    const std::string standIn = name.substr(0, name.size() - 1) + "~";
    const std::string path = MakeHostileArchive({{name, bytes}, {standIn, bytes}});
    std::string zip = ReadFile(path);
    // A zip holds each name twice, before the entry's data and in the directory at the end, so
    // both places have to be overwritten.
    for (size_t at = zip.find(standIn); at != std::string::npos; at = zip.find(standIn, at))
        zip.replace(at, standIn.size(), name);
    WriteFile(path, zip);
    return path;
}

TEST(RiffArchive, AFileThatWouldGiveAnEmptyRiffOrReachOutsideItIsRefusedWithTheReason)
{
    const std::string verse = "\".Verse.title\":\"Verse\"\n";
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;
        const char* reason;
    } cases[] = {
        {"binary", {{"Verse.rif", "\"\x01\x02\":\"\xff\xfe\"\n"}}, "is damaged"},
        {"another riff's values", {{"Verse.rif", "\".Chorus.title\":\"Chorus\"\n"}}, "is damaged"},
        {"outside", {{"../evil.rif", "\".evil.title\":\"evil\"\n"}}, "outside itself"},
    };
    for (const auto& row : cases)
        EXPECT_THAT([&] { DRiffArchive archive(MakeHostileArchive(row.entries)); },
                    testing::ThrowsMessage<DException>(testing::HasSubstr(row.reason)))
            << row.what;
    // Which of the two is the riff cannot be told.
    EXPECT_THAT([&] { DRiffArchive archive(MakeArchiveWithTwins("Verse.rif", verse)); },
                testing::ThrowsMessage<DException>(testing::HasSubstr("two files named Verse.rif")));
}

TEST(RiffArchive, LayersThatCannotBeImportedAreToldOf)
{
    // Layer 0 is good, layer 1 points outside the archive, and layers 25 and 29 lie beyond the 24
    // that a riff holds, although their recording is there.
    const std::string values = "\".Verse.title\":\"Verse\"\n" + LayerLines("Verse", 0, "", "a.psi") +
                               LayerLines("Verse", 1, "", "../../b.psi") + LayerLines("Verse", 25, "", "c.psi") +
                               LayerLines("Verse", 29, "", "c.psi");
    DRiffArchive archive(MakeArchive("Verse.fgr", {{"Verse.rif", values}, {"a.psi", "take"}, {"c.psi", "take"}}));
    ASSERT_EQ(archive.Riffs().size(), 1u);
    // Nothing is left out merely by opening the archive: the list fills when the riff is unpacked.
    EXPECT_EQ(archive.LeftOut(), "");
    archive.Unpack(archive.Riffs()[0], MakeFolder({}));
    EXPECT_EQ(archive.LeftOut(),
              "\nVerse: 2 layers beyond the 24 that a riff holds\nVerse: 1 layer whose recordings the "
              "file lacks");
}

TEST(RiffArchive, AnExportPacksNothingFromOutsideTheWorkFolder)
{
    // Layers 0 and 1 share one recording, which must be packed once, and layer 2 points to a file
    // above the work folder.
    const std::string riff = LayerLines("Verse", 0, "riffs/riff1/", "a.psi") +
                             LayerLines("Verse", 1, "riffs/riff1/", "a.psi") + LayerLines("Verse", 2, "../", "secret");
    const std::string root = MakeFolder({{"secret", "!"}, {"work/riffs/riff1/a.psi", "take"}, {"Verse.rif", riff}});
    PackRiff(root + "Verse.rif", root + "work/", root + "Verse.fgr");
    EXPECT_EQ(RunCommand("unzip -Z1 " + root + "Verse.fgr").output, "a.psi\nVerse.rif\n");
    EXPECT_THAT(RunCommand("unzip -p " + root + "Verse.fgr Verse.rif").output, Not(testing::HasSubstr("fullpath")));

    // Here "secret" is a plain file, so no archive can be made beneath it, and the failure has to
    // reach the caller.
    EXPECT_THROW(PackRiff(root + "Verse.rif", root + "work/", root + "secret/Verse.fgr"), DException);
}

TEST(RiffSettings, UnusableDrumsBecomeTheDemoSwitchedOff)
{
    // Needed for the Demo session to be found: without it the first row's drums could not be told
    // from unusable ones.
    RegisterContentSearchPaths();
    const struct {
        const char* session;
        const char* part;
        bool shared;
        const char* expected;
    } cases[] = {
        {"Demo", "Funk", true, "Demo Funk on /loop.wav"},
        {"Gone", "Funk", false, "Demo Clatterhop-Cheap off /loop.wav"},
        {"Demo", "HTML>", false, "Demo Clatterhop-Cheap off /loop.wav"},
        {"Demo", "None", true, "Demo Clatterhop-Cheap off none"},
    };
    for (const auto& [session, part, shared, expected] : cases) {
        const DMessagePtr values = MakeMessage(kMsgReadMeta, {{".r.drumbay.Drummer", session},
                                                              {".r.drumbay.Part", part},
                                                              {".r.drumbay.drummer.power", "on"},
                                                              {".r.fourrex.path3", "/loop.wav"}});
        // Drums that cannot be used become the Demo session with the power off. The loop's path
        // goes in the last row alone, where shared is set and the part had to be replaced. Shared
        // with usable drums, or unusable drums without shared, both leave it as it is.
        ReplaceUnusableBacking(*values, ".r", shared);
        EXPECT_EQ(values->StringOr(".r.drumbay.Drummer") + " " + values->StringOr(".r.drumbay.Part") + " " +
                      values->StringOr(".r.drumbay.drummer.power") + " " + values->StringOr(".r.fourrex.path3"),
                  expected);
    }
}

TEST(WaveExport, NamesCarryTheTempoAndAreOnePathComponent)
{
    RiffRig rig;
    const auto riff = rig.MakeRiff("riff3");
    const struct {
        int64_t tempo;
        const char* title;
        const char* expected;
    } cases[] = {{95'000, "Verse", "095bpm_Verse3"},
                 {120'500, "riff3", "120500bpm_riff3"},
                 {120'000, "/../../x", "120bpm__.._.._x3"}};
    for (const auto& [tempo, title, expected] : cases) {
        // The tempo counts thousandths of a beat per minute. 95,000 gives "095", filled up to
        // three digits, while 120,500 is no whole number of beats and is written out as "120500".
        riff->GetTransport()->SetTempo(tempo);
        // The riff's number, 3, is added to the title unless the title is the riff's own name.
        // Slashes become underscores, so "/../../x" cannot lead to another folder.
        riff->SetTitle(title);
        EXPECT_EQ(ExportNameOf(*riff), expected);
    }
}

TEST(WaveExport, ARecorderThatIsSuspendedForTheDrumsDoesNotRepeatItsLastBlock)
{
    RiffRig rig;
    DRiffBay& riff = rig.AddRiff();
    // Noise over the full length leaves no silent stretch, so a block taken anywhere in the loop
    // can be heard.
    rig.RecordLayer(riff, StereoSignal::Noise(riff.GetTransport()->LengthInSamples()));
    riff.GetTransport()->Play();
    ASSERT_GT(rig.Render(4096).Peak(), 0.1f);
    riff.GetRecorder()->Suspend();
    // Must be exactly zero: a buffer left over from the render above would show up here as sound.
    EXPECT_EQ(rig.Render(4096).Peak(), 0.0f);
}

} // namespace
} // namespace marrowfen::test
