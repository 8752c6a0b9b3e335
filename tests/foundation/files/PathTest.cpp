/*
 * Checks path splitting, globbing, deletion, copying, search paths, file streams and replacement
 * on real files in a scratch folder. Many tests build a small tree with Put, act on it, and
 * compare what is left; a full listing with FilesIn also exposes stray temporary files. Failures
 * show up as a false result or as an exception, whose message ErrorOf turns into text. The umask,
 * the remote handler and the search paths are shared by the process, so the tests that change them
 * put them back.
 */
#include "FileTest.h"

#include "foundation/DMessage.h"
#include "foundation/files/DFileStream.h"
#include "foundation/files/DPath.h"
#include "foundation/files/DRemotePaths.h"
#include "foundation/files/DReplacementFile.h"
#include "foundation/files/DSearchPath.h"
#include "foundation/files/FileHelpers.h"
#include "foundation/files/PathNames.h"
#include "support/foundation/WaitUntil.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace marrowfen::test {
namespace {

using PathTest = FileTest;
using FileStreamTest = FileTest;
using FileHelpersTest = FileTest;

TEST_F(PathTest, TakesPathsApart)
{
    // The archive has to exist: a question mark splits a path where a real file stands before it,
    // and is an ordinary character in /s/Why?.
    const std::string zip = Put("x.zip");
    const struct {
        std::string path, folder, name, base, extension;
    } cases[] = {
        {"/a/b/song.fgs", "/a/b/", "song.fgs", "song", "fgs"},
        {"/a/b/", "/a/b/", "", "", ""},
        {"bare", "", "bare", "bare", ""},
        {"/s/My..Song.fgs", "/s/", "My..Song.fgs", "My.Song", "fgs"},
        {"/s/.hidden", "/s/", ".hidden", ".hidden", ""},
        {"/s/Why? Because.fgs", "/s/", "Why? Because.fgs", "Why? Because", "fgs"},
        {"/s/Why?", "/s/", "Why?", "Why?", ""},
        {zip + "?e.png", zip + "?", "e.png", "e", "png"},
        {zip + "?dir/e?.png", zip + "?dir/", "e?.png", "e?", "png"},
        {zip + "?", zip + "?", "x.zip?", "x", "zip?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FolderOf(c.path), c.folder);
        EXPECT_EQ(FileNameOf(c.path), c.name);
        EXPECT_EQ(BaseNameOf(c.path), c.base);
        EXPECT_EQ(ExtensionOf(c.path), c.extension);
    }
    EXPECT_EQ(GetFolderName("/Users/u/Songs/s.fgs"), "Songs");
    EXPECT_EQ(GetFolderName("/"), "");
    EXPECT_EQ(TempPathBaseOf("/x/y/Data.noindex/"), "/x/y/");
    EXPECT_TRUE(IsAbsolutePath("d:music.png"));
    EXPECT_FALSE(IsAbsolutePath("ab:"));
}

TEST_F(PathTest, ANameFromOutsideBecomesOneComponent)
{
    for (const char* name : {"", ".", "..", "../up", "/etc/passwd"}) {
        EXPECT_FALSE(IsPathComponent(name)) << name;
        EXPECT_TRUE(IsPathComponent(ToPathComponent(name))) << name;
    }
    EXPECT_EQ(ToPathComponent("Why? [live].."), "Why? [live]..");
    // The tab, the newline and the 0x7f byte each become one underscore, so the result has two
    // before 003 and two after it.
    EXPECT_EQ(ToPathComponent("Rhythm\t_003\n\x7f"), "Rhythm__003__");
}

TEST_F(PathTest, GlobIsSortedAndTakesFoldersLiterally)
{
    // The folder's own name is full of pattern characters, and still just the last component may
    // act as a pattern.
    const std::string folder = mFolder + "Who? [live] */";
    for (const char* name : {"b", "a?", "ax", "B", ".hidden", "sub/c"})
        WriteFile(folder + name, "x");

    Paths all;
    DPath::Glob(folder + "*", all);
    // Byte order puts B before a, and ? before x. Hidden files are left out and folders end in a
    // slash.
    EXPECT_EQ(all, (Paths{folder + "B", folder + "a?", folder + "ax", folder + "b", folder + "sub/"}));

    Paths some;
    // As a pattern, a? would also match ax, but a file of exactly that name exists and comes back
    // alone. The second call finds nothing and keeps what the first one added.
    DPath::Glob(folder + "a?", some);
    DPath::Glob(folder + "missing/*", some);
    EXPECT_EQ(some, Paths{folder + "a?"});
    EXPECT_TRUE(DPath::IsFile(folder + "a?"));
    EXPECT_EQ(ReadTextFileString(folder + "a?"), "x");
}

TEST_F(PathTest, DeleteSparesOpenFilesAndTheirFolders)
{
    const std::string take = Put("work/riff/take.psf", "precious");
    Put("work/riff/.stale");
    Put("work/other/stale");
    ASSERT_TRUE(DPath::MakeSymbolicLink(mFolder + "work", mFolder, "alias"));
    // Opens the file through a link, so comparing path texts would not reveal that it is open.
    // Closing the second stream must not make the first one forgotten.
    auto first = DFileStream::Open(mFolder + "alias/riff/take.psf", StreamMode::Read);
    auto second = DFileStream::Open(take, StreamMode::Read);
    second.reset();

    EXPECT_FALSE(DPath::Delete(mFolder + "work/"));
    EXPECT_EQ(FilesIn("work"), std::set<std::string>{"riff/take.psf"});
    EXPECT_NE(ErrorOf([&] { DFileStream::CreateOrReplace(take, StreamMode::Write); }), "");
    EXPECT_EQ(ReadFile(take), "precious");

    first.reset();
    EXPECT_TRUE(DPath::Delete(mFolder + "work/"));
    EXPECT_FALSE(DPath::Exists(mFolder + "work"));
}

TEST_F(PathTest, DeleteNeverFollowsALink)
{
    const std::string kept = Put("elsewhere/kept");
    ASSERT_TRUE(DPath::MakeSymbolicLink(mFolder + "elsewhere", mFolder, "link"));
    // The trailing slash would lead the system through the link to the folder behind it. Here the
    // link itself goes, so the second delete finds nothing.
    EXPECT_TRUE(DPath::Delete(mFolder + "link/"));
    EXPECT_TRUE(DPath::Exists(kept));
    EXPECT_FALSE(DPath::Delete(mFolder + "link"));
}

TEST_F(PathTest, CreateFolderMakesParentsAndObeysTheUmask)
{
    // 0777 without the bits of 027 is 0750. The old umask returns before anything else is created.
    const mode_t old = umask(027);
    EXPECT_TRUE(DPath::CreateFolder(mFolder + "a/b/c/"));
    umask(old);
    EXPECT_EQ(Shell("stat -c %a a a/b/c").output, "750\n750\n");
    EXPECT_FALSE(DPath::CreateFolder(Put("file")));
}

TEST_F(PathTest, CopiesFilesOnly)
{
    const std::string bytes = Noise(2'500'000);
    const std::string source = Put("source", bytes);
    Put("into/source", "old");
    // Given a folder, the copy lands in it under the source's name and replaces the old file.
    // Copying a file onto itself must not empty it first.
    EXPECT_TRUE(DPath::Copy(source, mFolder + "into"));
    EXPECT_TRUE(DPath::Copy(source, source));
    EXPECT_TRUE(ReadFile(mFolder + "into/source") == bytes && ReadFile(source) == bytes);
    EXPECT_FALSE(DPath::Copy(mFolder + "into", mFolder + "copy"));
    EXPECT_FALSE(DPath::Copy(source, mFolder + "missing/copy"));
}

TEST_F(PathTest, RemotePathsGoToTheInstalledHandler)
{
    struct Remote : DRemotePaths {
        bool Exists(const std::string& path) override { return path == "http://host/a?b"; }
        std::unique_ptr<DStream> Open(const std::string&) override { return OpenStream(cached); }
        std::string cached;
    };
    EXPECT_FALSE(DPath::Exists("http://host/a?b"));
    const auto remote = std::make_shared<Remote>();
    remote->cached = Put("cached", "fetched");
    DRemotePaths::Install(remote);
    EXPECT_TRUE(DPath::Exists("http://host/a?b"));
    EXPECT_EQ(ReadTextFileString(".net.path.usericon.ann"), "fetched");
    // The handler would otherwise go on answering in later tests.
    DRemotePaths::Install(nullptr);
}

TEST_F(PathTest, SearchPathsKeepTheOrderOfTheirFolders)
{
    Put("z/kit.mrd");
    Put("packed/kit.mrd");
    Put("packed/only.mrd");
    ASSERT_EQ(Shell("zip -qj a.zip packed/*").status, 0);
    for (const char* folder : {"missing/", "z/", "a.zip?"})
        DSearchPath::Get("Kits")->AddFolder(mFolder + folder);

    Paths all;
    EXPECT_EQ(DSearchPath::Get("Kits")->FindAll("*.mrd", all), 3);
    // z/ was added before the archive and stays first, though it sorts later. The missing folder
    // adds nothing, and both files named kit.mrd are listed.
    EXPECT_EQ(all, (Paths{mFolder + "z/kit.mrd", mFolder + "a.zip?kit.mrd", mFolder + "a.zip?only.mrd"}));
    EXPECT_EQ(DSearchPath::Get("Kits")->Find("only.mrd"), all.back());
    DSearchPath::DeleteAll();
    EXPECT_EQ(DSearchPath::Get("Kits")->Find("kit.mrd"), "");
}

TEST_F(FileStreamTest, TheFactoriesDifferInWhatTheyKeep)
{
    const std::string path = Put("file", "0123456789");
    const auto mode = StreamMode::ReadWrite;
    EXPECT_EQ(ErrorOf([&] { DFileStream::Create(path, mode); }),
              "Tried to create a file over an already existing one.");
    // This call has to come before the next one, which empties the 10 bytes.
    EXPECT_EQ(DFileStream::OpenOrCreateMissing(path, mode)->GetLength(), 10);
    EXPECT_EQ(DFileStream::CreateOrReplace(path, mode)->GetLength(), 0);
    EXPECT_EQ(DFileStream::Create(mFolder + "new/file", mode)->GetLength(), 0);

    EXPECT_EQ(ErrorOf([&] { DFileStream::Open(mFolder + "one/file", mode); }), "File Open Failed.");
    EXPECT_EQ(ErrorOf([&] { DFileStream::Open(mFolder + "a/b/file", mode); }), "Specified directory does not exist.");
    EXPECT_EQ(ErrorOf([&] { DFileStream::CreateOrReplace(mFolder + "a/file", mode); }),
              "Specified directory does not exist.");
    EXPECT_EQ(ErrorOf([&] { DFileStream::CreateOrReplace(mFolder + "new", mode); }),
              "Could not create the file = " + mFolder + "new");
    EXPECT_TRUE(DPath::Exists(mFolder + "new/file"));
}

TEST_F(FileStreamTest, ReadsWritesSeeksAndTruncates)
{
    const std::string path = Put("file", "0123456789");
    const auto reader = DFileStream::Open(path, StreamMode::Read);
    // The negative offset counts back from the end: 10 - 4 = 6. A read of 100 then returns the 4
    // bytes left.
    EXPECT_EQ(reader->Seek(-4, SeekOrigin::End), 6);
    EXPECT_EQ(Take(*reader, 100), "6789");
    EXPECT_EQ(Take(*reader, 100), "");
    EXPECT_FALSE(reader->Supports(StreamCapability::Write));
    EXPECT_EQ(ErrorOf([&] { reader->Write("x", 1); }), "File Write Failed.");
    // The system's full device refuses a write as a full disk does.
    EXPECT_EQ(ErrorOf([&] { DFileStream::Open("/dev/full", StreamMode::Write)->Write("x", 1); }),
              "File Write Failed. The disk is full.");

    // Opening for writing keeps the content. The position goes from 0 to 2 to 5, and truncating
    // cuts there: ab, then the old 234.
    const auto writer = DFileStream::Open(path, StreamMode::Write);
    writer->Write("ab", 2);
    EXPECT_EQ(writer->Seek(3, SeekOrigin::Current), 5);
    EXPECT_TRUE(writer->Truncate());
    EXPECT_EQ(ReadFile(path), "ab234");
}

TEST_F(FileHelpersTest, AFullDiskLeavesTheOldFileWhole)
{
    const std::string path = Put("song.sng", "the old song");
    const std::string large = Put("large", Noise(5000));
    {
        const FullDisk full(100);
        EXPECT_EQ(ErrorOf([&] { WriteTextFileSafely(path, Noise(5000)); }), "File Write Failed.");
        EXPECT_FALSE(DPath::Copy(large, path));
    }
    EXPECT_EQ(ReadFile(path), "the old song");
    EXPECT_EQ(FilesIn(), (std::set<std::string>{"large", "song.sng"}));
}

TEST_F(FileHelpersTest, ReplaceFileMovesInOneStepOrNotAtAll)
{
    const std::string destination = Put("song.fgs", "old");
    chmod(destination.c_str(), 0600);
    const std::string source = Put("next", "new");
    EXPECT_FALSE(ReplaceFile(mFolder + "missing", destination));
    // A failed move must leave the source in place, as it is used again below.
    EXPECT_FALSE(ReplaceFile(source, mFolder + "missing/song.fgs"));
    EXPECT_TRUE(ReplaceFile(destination, destination));
    EXPECT_EQ(ReadFile(destination), "old");

    const auto reader = DFileStream::Open(destination, StreamMode::Read);
    EXPECT_TRUE(ReplaceFile(source, destination));
    // The open reader still sees the old bytes, so the new content was not written into the old
    // file. The new file also takes over the old permissions.
    EXPECT_EQ(Take(*reader, 10), "old");
    EXPECT_EQ(ReadFile(destination), "new");
    EXPECT_EQ(Shell("stat -c %a song.fgs").output, "600\n");
    EXPECT_EQ(FilesIn(), std::set<std::string>{"song.fgs"});

    // On one volume nothing is copied, so not even a full disk can leave the song half written.
    const std::string larger = Put("larger", Noise(5000));
    {
        const FullDisk full(100);
        EXPECT_TRUE(ReplaceFile(larger, destination));
    }
    EXPECT_EQ(ReadFile(destination), Noise(5000));
}

TEST_F(FileHelpersTest, AReplacementThatAKillAbandonsIsRemovedLaterButALiveOneStays)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t writer = fork();
    if (writer == 0) {
        const DReplacementFile replacement(mFolder + "Mix.wav");
        WriteFile(replacement.Path(), "half a mix");
        WriteFile(replacement.Path() + ".a1b2c3", "what the zip library was writing");
        // The byte tells the parent that both files exist. The child then waits to be killed, so
        // no destructor gets to remove them.
        if (write(ready[1], "!", 1) == 1)
            pause();
        _exit(1);
    }
    char signal = 0;
    ASSERT_EQ(read(ready[0], &signal, 1), 1);
    const DReplacementFile ours(mFolder + "Song.fgs");
    WriteFile(ours.Path(), "half a song");
    ASSERT_EQ(FilesIn().size(), 3u);

    DReplacementFile::RemoveAbandoned();
    EXPECT_EQ(FilesIn().size(), 3u);

    kill(writer, SIGKILL);
    // Returns once the child has ended, so the sweep that follows cannot meet it still running.
    // The child's suffixed file has to go as well.
    waitpid(writer, nullptr, 0);
    DReplacementFile::RemoveAbandoned();
    EXPECT_EQ(FilesIn(), std::set<std::string>{FileNameOf(ours.Path())});
    close(ready[0]);
    close(ready[1]);
}

TEST_F(FileHelpersTest, MessageFiles)
{
    const std::string path = Put("a.rif", Noise(500));
    WriteMessageFile(path, MakeMessage(kMsgData, {{"tempo", 120000}, {"title", "Intro"}}));
    EXPECT_EQ(ReadMessageFile(path)->Items().size(), 2u);
    EXPECT_EQ(ReadMessageFile(path)->StringOr("title"), "Intro");
    EXPECT_TRUE(ReadMessageFile(Put("empty", ""))->Items().empty());
    EXPECT_EQ(ErrorOf([&] { ReadMessageFile(mFolder + "missing"); }), "File Open Failed.");
    EXPECT_EQ(ErrorOf([&] { WriteTextFileSafely(mFolder + "no/file", "x"); }), "Specified directory does not exist.");
    // The length 5 carries the zero byte into the file, and reading stops there.
    EXPECT_EQ(ReadTextFileString(Put("cut", std::string("ab\0cd", 5))), "ab");

    const std::string malformed = Put("bad", "\"a\":1\n5 6\n");
    // One bad line makes the file reader return a single marker item, while the stream reader
    // below keeps the good line before it.
    const DMessagePtr fallback = ReadMessageFile(malformed);
    EXPECT_EQ(fallback->Items().size(), 1u);
    EXPECT_EQ(fallback->StringOr("badmetadata"), "badmetadata");
    EXPECT_EQ(ReadMessageFromStream(*OpenStream(malformed))->Int64Or("a", 0), 1);
}

TEST_F(FileHelpersTest, ListsDepthFirstPastBundlesAndLinkLoops)
{
    for (const char* name : {"z.vst", "[a]/b.vst", "[a]/other.txt", "A.vst/inner.vst"})
        Put(name);
    // Leads back to the top, so following it would never end.
    ASSERT_TRUE(DPath::MakeSymbolicLink(mFolder, mFolder + "[a]", "loop"));
    Paths paths{mFolder + "not a file"};
    ListFilesRecursive(mFolder + "*.vst", paths);
    // The folder A.vst matches and is listed without being entered. A folder's own matches come
    // before those of its subfolders, and the entry the list held before is gone.
    EXPECT_EQ(paths, (Paths{mFolder + "A.vst/", mFolder + "z.vst", mFolder + "[a]/b.vst"}));
}

TEST_F(FileHelpersTest, DeletesExactlyThatTreeInTheBackground)
{
    Put("a \"b\" & c/d/e");
    Put("a/kept");
    // Split at its spaces, this name would also hit the folder a, and the quotes and ampersand
    // would upset a shell command.
    DeleteTree(mFolder + "a \"b\" & c", true);
    ASSERT_TRUE(WaitUntil([&] { return !DPath::Exists(mFolder + "a \"b\" & c"); }));
    EXPECT_EQ(FilesIn(), std::set<std::string>{"a/kept"});
}

} // namespace
} // namespace marrowfen::test
