/*
 * Checks the folder in which a song is unpacked and worked on: where it lies, what pruning removes
 * from it, how it is discarded, and how it is packed, unpacked and set aside. The fixture gives
 * each test a scratch folder with a work folder inside, fills it through small writers and
 * compares the relative paths that remain. What a riff file names as its layers runs through most
 * tests, because that decides which recordings belong to the song.
 */
#include "app/DWorkFolder.h"

#include "foundation/DException.h"
#include "foundation/files/DOpenFile.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"
#include "foundation/files/FileTest.h"
#include "support/TestEnvironment.h"
#include "support/foundation/WaitUntil.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>

namespace marrowfen::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

class WorkFolderTest : public testing::Test {
protected:
    // Names are relative to the work folder, whose path ends in a slash, and missing parent
    // folders are made first.
    void Put(const std::string& name, const std::string& text = "data")
    {
        DPath::CreateFolder(FolderOf(work.Path() + name));
        WriteTextFileSafely(work.Path() + name, text);
    }

    /// A riff whose layers are these files of the work folder.
    std::string PutRiff(const std::string& name, const std::vector<std::string>& layers)
    {
        // For "riff1" with the layer "riffs/riff1/a.psi", the key is
        // ".app.lb.riff1.recorder.layer0.fullpath" and its value that relative path. The layer
        // files are created too, while an empty list gives a riff file without layers.
        const DMessagePtr values = MakeMessage();
        for (size_t index = 0; index < layers.size(); ++index) {
            Put(layers[index]);
            values->SetString(".app.lb." + name + ".recorder.layer" + std::to_string(index) + ".fullpath",
                              layers[index]);
        }
        const std::string file = work.RiffFolder(name) + name + ".rif";
        DPath::CreateFolder(FolderOf(file));
        WriteRiffValues(file, values, ".app.lb." + name);
        return file;
    }

    std::vector<std::string> Files() const
    {
        std::vector<std::string> files;
        ListFilesRecursive(work.Path() + "*", files);
        // Cuts off the work folder's path, so that results read like "riffs/riff1/a.psi" whatever
        // the scratch folder is called.
        for (std::string& file : files)
            file.erase(0, work.Path().size());
        return files;
    }

    // These three must stay in this order: members are initialised as declared, and both the song
    // and the work folder are built from the first.
    const std::string temp = MakeScratchFolder() + "/";
    const std::string song = temp + "Song.fgs";
    const DWorkFolder work = DWorkFolder::OfLocalSong(temp);
};

TEST_F(WorkFolderTest, ASharedSongsNameIsOneFolderOfTheCache)
{
    const std::string cache = temp + "com.fretgrove.caches.lnk/";
    EXPECT_EQ(DWorkFolder::OfSharedSong(temp, "Band/Jam 1").Path(), cache + "Jam 1/");
    // Names that are empty or made of dots and slashes could otherwise lead to the cache itself or
    // out of it.
    for (const char* name : {"", "/", "Band/..", "."}) {
        const std::string path = DWorkFolder::OfSharedSong(temp, name).Path();
        ASSERT_TRUE(path.starts_with(cache)) << name;
        // Takes off the cache's path in front and the closing slash behind; what is left must be a
        // single folder name.
        EXPECT_TRUE(IsPathComponent(path.substr(cache.size(), path.size() - cache.size() - 1))) << path;
    }
}

TEST_F(WorkFolderTest, AFileGivesWayToTheRiffListAndAFolderThatCannotBeMadeIsReported)
{
    // A plain file now lies where the folder of riffs belongs, and asking for the list must
    // replace it with a folder.
    Put("riffs");
    EXPECT_TRUE(IsDirectory(work.RiffList()));

    Put("blocked");
    // No folder can be made below a plain file, so the path stays empty and the later request
    // throws.
    const DWorkFolder none = DWorkFolder::OfLocalSong(work.Path() + "blocked/");
    EXPECT_THAT(none.Path(), IsEmpty());
    EXPECT_THROW(none.RiffList(), DException);
}

TEST_F(WorkFolderTest, ARiffFilesKeysBeginWithItsOwnName)
{
    const std::string file = temp + "Verse.rif";
    // The prefix given last is replaced by the file's own base name: ".app.lb.riff3.title" is read
    // back as ".Verse.title".
    WriteRiffValues(file, MakeMessage(kMsgReadState, {{".app.lb.riff3.title", "Slow"}}), ".app.lb.riff3");
    EXPECT_EQ(ReadMessageFile(file)->StringOr(".Verse.title"), "Slow");

    WriteRiffValues(file, MakeMessage(kMsgReadState, {{".app.lb.riff3.title", "Fast"}}), ".app.lb.riff3");
    EXPECT_EQ(ReadMessageFile(file)->StringOr(".Verse.title"), "Fast");
}

TEST_F(WorkFolderTest, PruningKeepsWhatTheSongNamesOrHasOpenOrMayRecordInto)
{
    Put("song.sng");
    // The second layer was dragged over from a riff that has since been deleted.
    const std::string riff = PutRiff("riff1", {"riffs/riff1/a.psi", "riffs/riff2/dragged.psi"});
    // Neither this riff nor the next is passed to the pruning, so their files go. The dragged take
    // in this riff's folder stays, because a layer of the first riff names it.
    PutRiff("riff2", {"riffs/riff2/deleted.psi"});
    PutRiff("riff3", {});
    // Both prepared files are empty, but only the one of a riff that is kept survives; the other
    // goes with its folder.
    Put("riffs/riff3/prepared.psi", "");
    Put("riffs/riff1/prepared.psi", "");
    Put("riffs/riff1/discarded.psi");
    Put("riffs/riff1/running.psi");
    // Must live until the pruning is over: no layer names this file, and being open is all that
    // saves it.
    const DOpenFile running(work.Path() + "riffs/riff1/running.psi");

    work.Prune({riff});
    EXPECT_THAT(Files(),
                UnorderedElementsAre("song.sng", "riffs/riff1/riff1.rif", "riffs/riff1/a.psi",
                                     "riffs/riff1/prepared.psi", "riffs/riff1/running.psi", "riffs/riff2/dragged.psi"));
    EXPECT_FALSE(DPath::Exists(work.RiffFolder("riff3")));
}

TEST_F(WorkFolderTest, NothingIsPrunedOnTheWordOfARiffFileThatCannotBeRead)
{
    const std::string riff = PutRiff("riff1", {"riffs/riff1/a.psi"});
    DPath::Delete(riff);
    // The layers must be known before anything is deleted, so the recording is still there after
    // the exception.
    EXPECT_THROW(work.Prune({riff}), DException);
    EXPECT_THAT(Files(), ElementsAre("riffs/riff1/a.psi"));
}

/// What the temporary folder holds beside the work folder.
std::vector<std::string> EntriesOf(const std::string& folder)
{
    std::vector<std::string> entries;
    DPath::Glob(folder + "*", entries);
    return entries;
}

/// Runs with PATH naming only one folder, which holds this deleter or none.
class DiscardTest : public WorkFolderTest, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        const std::string tools = MakeScratchFolder() + "/";
        // With an empty parameter no deleter is written, and the search through PATH finds none.
        // Otherwise the script needs the right to be executed.
        if (*GetParam() != '\0') {
            WriteTextFileSafely(tools + "rm", GetParam());
            std::filesystem::permissions(tools + "rm", std::filesystem::perms::owner_all);
        }
        setenv("PATH", tools.c_str(), 1);
    }
    void TearDown() override { setenv("PATH", mPath.c_str(), 1); }

private:
    // Read when the fixture is constructed, before SetUp replaces the variable, so that TearDown
    // can restore it.
    const std::string mPath = std::getenv("PATH");
};

// Whether the deleter does its work, cannot be started, or is cut short, the folder is gone from its place at once, so
// that the next start finds nothing to recover; and whatever it held is gone once the next start has cleared away.
TEST_P(DiscardTest, TheFolderGoesAtOnceAndWhatItHeldByTheNextStart)
{
    PutRiff("riff1", {"riffs/riff1/a.psi"});
    work.RememberSongFile(song);
    work.Discard();
    EXPECT_FALSE(DPath::Exists(work.Path()));
    EXPECT_THAT(work.RememberedSongFile(), IsEmpty());

    // Plays the next start: making the work folder again is why it is the one entry expected. The
    // wait allows for a removal that goes on after the call returns.
    DWorkFolder::OfLocalSong(temp).RemoveDiscarded();
    EXPECT_TRUE(WaitUntil([&] { return EntriesOf(temp) == std::vector{work.Path()}; }))
        << testing::PrintToString(EntriesOf(temp));
}

// The first script names the real tool by its full path, since PATH no longer leads there. The
// last reports success without deleting anything, so the exit status alone proves nothing.
INSTANTIATE_TEST_SUITE_P(Deleters, DiscardTest,
                         testing::Values("#!/bin/sh\nexec /bin/rm \"$@\"\n", "", "#!/bin/sh\nexit 0\n"));

TEST_F(WorkFolderTest, ASongIsStoredUncompressedAndUnpackedIntoAnEmptiedFolder)
{
    // Equal bytes would shrink to almost nothing if compressed, so a packed file larger than the
    // take shows that it was stored as it is.
    const std::string take(100'000, 'x');
    Put("song.sng");
    PutRiff("riff1", {});
    Put("riffs/riff1/a.psi", take);
    Put("riffs/riff1/prepared.psi", "");
    ASSERT_TRUE(work.Pack(song));
    EXPECT_GT(GetFileSize(song), std::ssize(take));

    // Left in the folder to show that unpacking clears it first. The empty prepared file is
    // missing afterwards as well, since it was not packed.
    PutRiff("riff7", {"riffs/riff7/leftover.psi"});
    ASSERT_TRUE(work.Unpack(song));
    EXPECT_THAT(Files(), UnorderedElementsAre("song.sng", "riffs/riff1/riff1.rif", "riffs/riff1/a.psi"));
    EXPECT_EQ(ReadTextFileString(work.Path() + "riffs/riff1/a.psi"), take);
}

TEST_F(WorkFolderTest, AMissingOrDamagedSongDoesNotUnpack)
{
    EXPECT_FALSE(work.Unpack(song));

    Put("song.sng", "the arrangement");
    ASSERT_TRUE(work.Pack(song));
    // Opened for update, so that one byte changes and the length stays the same; the damage has to
    // be noticed from the content.
    FILE* file = std::fopen(song.c_str(), "r+b");
    constexpr long kInsideFirstEntry = 42;
    std::fseek(file, kInsideFirstEntry, SEEK_SET);
    std::fputc('!', file);
    std::fclose(file);
    EXPECT_FALSE(work.Unpack(song));
}

TEST_F(WorkFolderTest, TakesAreSetAsideEvenWhereThereIsNoRoomToPackThem)
{
    const std::string take(10'000, 't');
    Put("riffs/riff1/take.psi", take);
    // The take is ten times as large as the room left, so no packed copy can be written. The
    // result is then a folder holding the take, which must outlast the emptying of the work
    // folder.
    const FullDisk disk(1000);
    const std::string kept = work.SetAside();
    work.Empty();
    EXPECT_EQ(ReadFile(kept + "/riffs/riff1/take.psi"), take);
}

// Opening the song and saving it again must keep the take, which a file that no layer names would not survive.
TEST_F(WorkFolderTest, ATakeThatIsSetAsideIsALayerOfTheSongThatKeepsIt)
{
    // Takes up layer 0, so the cut take must be added as layer 1 without displacing it.
    const std::string riff = PutRiff("riff1", {"riffs/riff1/whole.psi"});
    Put("riffs/riff1/cut.psi", "cut short");
    const std::string kept = work.SetAside({work.Path() + "riffs/riff1/cut.psi"});
    ASSERT_TRUE(kept.ends_with(".fgs"));
    work.Empty();

    ASSERT_TRUE(work.Unpack(kept));
    EXPECT_THAT(work.StrayFiles(), IsEmpty());
    EXPECT_THAT(work.LayerFiles(),
                UnorderedElementsAre(work.Path() + "riffs/riff1/whole.psi", work.Path() + "riffs/riff1/cut.psi"));
    EXPECT_EQ(ReadMessageFile(riff)->StringOr(".riff1.recorder.layer1"), "cut.psi");
    // The check that matters: pruning by this riff file alone keeps the take, because a layer now
    // names it.
    work.Prune({riff});
    EXPECT_EQ(ReadFile(work.Path() + "riffs/riff1/cut.psi"), "cut short");
}

// A riff that was made after the last stop has no file: the take cut short in it must still be a layer.
TEST_F(WorkFolderTest, ATakeOfARiffThatHasNoFileYetIsSetAsideAsItsFirstLayer)
{
    PutRiff("riff1", {"riffs/riff1/whole.psi"});
    // There is no riff2.rif beside it, so setting the take aside has to write one, with the take
    // as layer 0.
    Put("riffs/riff2/cut.psi", "cut short");
    const std::string kept = work.SetAside({work.Path() + "riffs/riff2/cut.psi"});
    ASSERT_TRUE(kept.ends_with(".fgs"));
    work.Empty();

    ASSERT_TRUE(work.Unpack(kept));
    EXPECT_THAT(work.StrayFiles(), IsEmpty());
    EXPECT_EQ(ReadMessageFile(work.Path() + "riffs/riff2/riff2.rif")->StringOr(".riff2.recorder.layer0"), "cut.psi");
}

} // namespace
} // namespace marrowfen::test
