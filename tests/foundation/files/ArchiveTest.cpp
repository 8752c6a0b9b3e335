/*
 * Checks reading, writing, updating and unpacking of zip archives, using the zip and unzip tools
 * as an independent judge of the format. A path names an entry by joining the archive path and the
 * entry name with a question mark, and the general file helpers accept such paths as well. The
 * later tests cover failure: a full disk, damaged data, entries that try to leave the target
 * folder, and an archive replaced while it is being read.
 */
#include "FileTest.h"

#include "foundation/Format.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/ArchiveCache.h"
#include "foundation/files/DArchiveStream.h"
#include "foundation/files/DPath.h"
#include "foundation/files/DZipArchive.h"
#include "foundation/files/FileHelpers.h"
#include "foundation/files/ZipFiles.h"

namespace marrowfen::test {
namespace {

using ArchiveTest = FileTest;
using Names = std::set<std::string>;

TEST_F(ArchiveTest, ReadsWhatZipWrote)
{
    const std::string first = Noise(200'000) + std::string(50'000, 'a');
    Put("p/d/a", first);
    Put("p/d/b.txt", "0123456789");
    Put("p/d/deep/c.txt");
    // The archive's own name contains a question mark, so a path cannot simply be split at the
    // first one.
    ASSERT_EQ(Shell("cd p && zip -qr '../what?.zip' d").status, 0);
    const std::string root = mFolder + "what?.zip?";

    const auto a = DArchiveStream::OpenPath(root + "d/a");
    const auto b = DArchiveStream::OpenPath(root + "d/b.txt");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->GetPath(), "d/b.txt");
    // Two streams of one archive are read in turns, and each must keep its own position.
    EXPECT_TRUE(Take(*a, 100'000) == first.substr(0, 100'000));
    // A distance from the end counts backwards: 3 from the end of 10 bytes is position 7.
    EXPECT_EQ(b->Seek(3, SeekOrigin::End), 7);
    EXPECT_EQ(Take(*b, 100), "789");
    EXPECT_EQ(Take(*b, 100), "");
    EXPECT_TRUE(Take(*a, 500'000) == first.substr(100'000));
    EXPECT_EQ(ArchiveCache::Open(mFolder + "what?.zip"), ArchiveCache::Open(mFolder + "what?.zip"));
    EXPECT_EQ(OpenStream(root + "missing"), nullptr);

    EXPECT_TRUE(DPath::IsFile(root + "d/a") && DPath::Exists(root + "d/") && IsDirectory(root));
    EXPECT_FALSE(DPath::IsFile(root + "d/") || DPath::Exists(root + "missing") || IsDirectory(root + "d/a"));

    Paths level, tree;
    DPath::Glob(root + "d/*", level);
    // A glob stays on one level and marks folders with a trailing slash, whereas the recursive
    // listing below applies the pattern at each level and returns files only.
    EXPECT_EQ(level, (Paths{root + "d/a", root + "d/b.txt", root + "d/deep/"}));
    ListFilesRecursive(root + "d/*.txt", tree);
    EXPECT_EQ(tree, (Paths{root + "d/b.txt", root + "d/deep/c.txt"}));
}

TEST_F(ArchiveTest, WritesWhatUnzipAccepts)
{
    const std::string take = Noise(100'000);
    Put("work [1]/song.sng", std::string(1000, 's'));
    Put("work [1]/riffs/r\u00e9/take.psf", take);
    Put("work [1]/riffs/unused.psf", "");

    // The second round writes over the archive and the unpacked files of the first, so replacing
    // both is covered too.
    for (const bool compress : {false, true}) {
        ASSERT_TRUE(ZipFolder(mFolder + "work [1]/", mFolder + "song.fgs", compress));
        EXPECT_EQ(Shell("unzip -t song.fgs").status, 0);
        EXPECT_EQ(Contains(Shell("unzip -v song.fgs song.sng").output, "Stored"), !compress);
        ASSERT_TRUE(ExtractArchive(mFolder + "song.fgs", mFolder + "out"));
        // unused.psf is empty, and ZipFolder leaves empty files out.
        EXPECT_EQ(FilesIn("out"), (Names{"song.sng", "riffs/r\u00e9/take.psf"}));
        EXPECT_TRUE(ReadFile(mFolder + "out/riffs/r\u00e9/take.psf") == take);
    }

    // The missing file and the folder are skipped without failing the call. A file outside the
    // base folder is stored under its bare name.
    const Paths files{Put("riff/a.rif"), mFolder + "riff/missing", mFolder + "riff/", Put("other/shared.psf")};
    ASSERT_TRUE(ZipFileList(files, mFolder + "riff/", mFolder + "a.fgr"));
    EXPECT_EQ(Shell("unzip -Z1 a.fgr").output, "a.rif\nshared.psf\n");
}

TEST_F(ArchiveTest, AFailedSaveLeavesTheOldArchiveAndNoLitter)
{
    const std::string song = Put("song.fgs", "the old song");
    Put("work/empty", "");
    // With nothing but an empty file there is nothing to pack, which counts as a failure and must
    // not touch the existing song.
    EXPECT_FALSE(ZipFolder(mFolder + "work/", song, false));
    Put("work/take", Noise(50'000));
    {
        const FullDisk full(1000);
        EXPECT_FALSE(ZipFolder(mFolder + "work/", song, false));
    }
    EXPECT_EQ(ReadFile(song), "the old song");
    // The listing also proves that no half-written temporary file stays behind.
    EXPECT_EQ(FilesIn(), (Names{"song.fgs", "work/empty", "work/take"}));
    EXPECT_FALSE(ExtractArchive(song, mFolder + "out"));
    EXPECT_TRUE(Contains(ErrorOf([&] { DZipArchive::Open(song); }), song));
}

// Entries are unpacked side by side; of entries that share a name, the last still wins, as an archive tool leaves it.
TEST_F(ArchiveTest, UnpacksEveryEntryWholeAndTheLastOfOneName)
{
    constexpr int kEntries = 40;
    Paths files;
    for (int number = 0; number < kEntries; ++number)
        files.push_back(Put(Format("riffs/take%02d", number), Noise(10'000, number + 1)));
    for (int copy = 0; copy < 8; ++copy)
        files.push_back(Put(Format("same%d", copy), Format("copy %d", copy)));
    ASSERT_TRUE(ZipFileList(files, mFolder, mFolder + "song.zip"));
    // An archive with repeated names is made by editing the bytes. "same0" and "same_" are equally
    // long, so the offsets and sizes recorded in the archive stay right.
    std::string archive = ReadFile(mFolder + "song.zip");
    for (int copy = 0; copy < 8; ++copy)
        archive = ReplaceAll(archive, Format("same%d", copy), "same_");
    Put("song.zip", archive);

    ASSERT_TRUE(ExtractArchive(mFolder + "song.zip", mFolder + "out"));
    for (int number = 0; number < kEntries; ++number)
        EXPECT_TRUE(ReadFile(Format("%sout/riffs/take%02d", mFolder, number)) == Noise(10'000, number + 1)) << number;
    EXPECT_EQ(ReadFile(mFolder + "out/same_"), "copy 7");
}

TEST_F(ArchiveTest, AddsToAnArchiveStepByStep)
{
    const std::string path = mFolder + "mix.fgr";
    CreateEmptyZip(path);
    EXPECT_EQ(DZipArchive::Open(path)->EntryCount(), 0);
    // An archive without entries opens normally, yet extracting it reports failure.
    EXPECT_FALSE(ExtractArchive(path, mFolder + "out"));

    for (const std::string name : {"a.rif", "deep/b.psf"}) {
        const auto archive = DZipArchive::OpenForUpdate(path);
        ASSERT_TRUE(archive->AddFile(Put(name, name), name));
        ASSERT_TRUE(archive->Commit());
    }
    // This archive is dropped without a Commit, so the added entry never reaches the file.
    ASSERT_TRUE(DZipArchive::OpenForUpdate(path)->AddFile(Put("abandoned"), "abandoned"));
    EXPECT_EQ(Shell("unzip -p mix.fgr").output, "a.rifdeep/b.psf");

    // Entries count from 0, so this is "deep/b.psf", and the false drops its folder from the
    // target path.
    ASSERT_TRUE(DZipArchive::Open(path)->ExtractEntry(1, mFolder + "flat", false));
    EXPECT_EQ(FilesIn("flat"), Names{"b.psf"});
}

TEST_F(ArchiveTest, AHostileArchiveWritesNothingOutsideItsFolder)
{
    const std::string path = mFolder + "in/evil.zip";
    const std::string payload = Put("in/payload");
    // The -y option stores the link itself instead of what it points to. If unpacking recreated
    // it, "link/through" would be written one level above the target folder.
    ASSERT_EQ(Shell("cd in && ln -s .. link && zip -qy evil.zip link && rm link").status, 0);
    const auto archive = DZipArchive::OpenForUpdate(path);
    for (const std::string& name : Paths{"../up", "a/../../up", mFolder + "absolute", "link/through", "good"})
        ASSERT_TRUE(archive->AddFile(payload, name));
    ASSERT_TRUE(archive->Commit());

    // The result is false because some entries were refused, but the acceptable ones are still
    // unpacked. "link" comes out as an ordinary folder.
    EXPECT_FALSE(ExtractArchive(path, mFolder + "out/"));
    EXPECT_EQ(FilesIn(), (Names{"in/evil.zip", "in/payload", "out/good", "out/link/through"}));
}

TEST_F(ArchiveTest, ADamagedEntryFailsTheExtractionWhereverItLies)
{
    Put("work/a", "the first entry");
    Put("work/b", "the last one");
    ASSERT_TRUE(ZipFolder(mFolder + "work/", mFolder + "good.zip", false));
    // The entries are stored uncompressed, so the text can be changed in place. The new word is
    // equally long, which leaves the structure intact and only the checksum of the first entry
    // wrong.
    const std::string damaged = Put("bad.zip", ReplaceAll(ReadFile(mFolder + "good.zip"), "first", "worst"));
    EXPECT_FALSE(ExtractArchive(damaged, mFolder + "out/"));
    // The damaged entry leaves no file behind, and the one after it is still unpacked.
    EXPECT_EQ(FilesIn("out"), Names{"b"});
}

TEST_F(ArchiveTest, AStreamHoldsItsArchiveAndAReplacedOneIsReadAfresh)
{
    const std::string path = mFolder + "kit.mrd";
    ASSERT_TRUE(ZipFileList({Put("name", "old")}, mFolder, path));
    const auto old = OpenStream(path + "?name");
    // The open stream keeps the archive in use, so deleting it is refused.
    EXPECT_FALSE(DPath::Delete(path));

    ASSERT_TRUE(ZipFileList({Put("name", "new")}, mFolder, path));
    EXPECT_EQ(ReadTextFileString(path + "?name"), "new");
    EXPECT_EQ(Take(*old, 10), "old");
    // The old stream is still open here, but it holds the former archive and not the one now at
    // this path, so deletion succeeds.
    EXPECT_TRUE(DPath::Delete(path));
}

} // namespace
} // namespace marrowfen::test
