/*
 * Runs the folder, settings, log and content lookups against a scratch home folder, on the real
 * file system. The fixture redirects HOME, then simulates a launch by forgetting the remembered
 * folders and creating the preferences. Stored settings survive such a relaunch while remembered
 * folders do not, and several tests depend on that difference. The destructor clears the state
 * that would otherwise leak into the next test.
 */
#include "FileTest.h"

#include "foundation/StringUtilities.h"
#include "foundation/files/ContentFiles.h"
#include "foundation/files/DPath.h"
#include "foundation/files/DPreferences.h"
#include "foundation/files/DSearchPath.h"
#include "foundation/files/FileHelpers.h"
#include "foundation/files/ZipFiles.h"

#include <regex>
#include <thread>

namespace marrowfen::test {
namespace {

/// A first launch, in a home folder of its own.
class AppFoldersTest : public FileTest {
protected:
    AppFoldersTest()
    {
        // HOME has to be redirected before the first launch, so that no folder is worked out from
        // the real home.
        setenv("HOME", mFolder.c_str(), 1);
        Relaunch();
    }
    ~AppFoldersTest() override
    {
        setenv("HOME", HomeFolder().c_str(), 1);
        DPreferences::Destroy();
        DSearchPath::DeleteAll();
        ForgetRememberedFolders();
    }

    static void Relaunch()
    {
        ForgetRememberedFolders();
        DPreferences::Create();
    }
    static void Store(std::initializer_list<DMessageEntry> settings)
    {
        DPreferences::Instance()->SetUserSettings(MakeMessage(kMsgReadState, settings));
    }
    static DMessagePtr Settings() { return DPreferences::Instance()->GetUserSettings(); }

    const std::string mSupport = mFolder + "Documents/Marrowfen/";
    const std::string mDefaultTemp = mSupport + "TemporaryItems/.noindex/";
};

using PreferencesTest = AppFoldersTest;

TEST_F(AppFoldersTest, TheFirstLaunchBuildsTheTree)
{
    EXPECT_EQ(GetSongsFolder(), mSupport + "Fretgrove/Songs/");
    EXPECT_EQ(Shell("readlink Documents/Marrowfen/Stickwells").output,
              mFolder + ".local/share/Marrowfen/Stickwells/\n");
    EXPECT_EQ(GetTempFolder(), mDefaultTemp);
    EXPECT_EQ(Shell("stat -c %a " + mDefaultTemp).output, "700\n");
    // Neither argument can add a level or climb one: the folder ".." becomes "_..", and the slash
    // in "../a.fgp" becomes an underscore.
    EXPECT_EQ(CreateExportPresetFile("../a.fgp", ".."), mSupport + "EffectPresets/Export/_../.._a.fgp");

    const std::string temporary = DPath::NewTemporaryFile();
    EXPECT_TRUE(DPath::IsFile(temporary));
    EXPECT_NE(temporary, NewTemporaryPath());
    EXPECT_EQ(FolderOf(temporary), mDefaultTemp + "com.fretgrove.caches.svd/");
    EXPECT_TRUE(
        std::regex_match(FileNameOf(temporary),
                         std::regex(R"(\.com\.fretgrove\.temporary\.[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12})")));
}

TEST_F(AppFoldersTest, FollowsTheDesktopsFolderNames)
{
    // The value is used without its quotes and with $HOME expanded, and the space in the folder
    // name is kept.
    Put(".config/user-dirs.dirs", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Meine Dokumente\"\n");
    EXPECT_EQ(GetLogsFolder(), mFolder + "Meine Dokumente/Marrowfen/Logs/");
}

TEST_F(AppFoldersTest, FallsBackWhenFoldersCannotBeMade)
{
    // Plain files now occupy the places where these two folders would go, so making the folders
    // fails. Together with an unreachable stored path this leaves only the fallback under
    // .local/state.
    Put("Documents/Marrowfen/TemporaryItems");
    Put(".local/share/Marrowfen/Stickwells");
    Store({{kPrefTempPath, "/unplugged/FretgroveTempData/"}});
    EXPECT_EQ(GetTempFolder(), mFolder + ".local/state/Marrowfen/FretgroveTempData/");
    EXPECT_EQ(Shell("stat -c %a " + GetTempFolder()).output, "700\n");
    // The stored path that could not be used is cleared, so the next launch does not try it again.
    EXPECT_EQ(Settings()->FindString(kPrefTempPath), "");
    EXPECT_EQ(GetDrumSessionFolder(), GetTempFolder());
}

TEST_F(AppFoldersTest, AChosenRecordPathTakesEffectAtTheNextLaunch)
{
    ASSERT_EQ(GetTempFolder(), mDefaultTemp);
    // Writing a file is just a way to bring the folder "disk" into being.
    Put("disk/file");
    bool wasReset = true;
    EXPECT_TRUE(SetTempFolderPreference(mFolder + "disk", wasReset));
    EXPECT_FALSE(wasReset);
    // The new choice is stored at once, but the folder already in use stays until the relaunch
    // below.
    EXPECT_EQ(GetTempFolder(), mDefaultTemp);
    Relaunch();
    const std::string chosen = mFolder + "disk/FretgroveTempData/.noindex/";
    EXPECT_EQ(GetTempFolder(), chosen);

    // A refusal returns false and also sets wasReset to false, though it was true or false before.
    // The folder in use counts as a refusal too.
    for (const std::string& refused : Paths{"", "/", chosen, DPath::SharedMakerFolder(), mFolder + "missing"})
        EXPECT_FALSE(SetTempFolderPreference(refused, wasReset) || wasReset) << refused;

    // Choosing the default also returns false, and wasReset is what tells this apart from a
    // refusal.
    EXPECT_FALSE(SetTempFolderPreference(mDefaultTemp, wasReset));
    EXPECT_TRUE(wasReset);
    Relaunch();
    EXPECT_EQ(GetTempFolder(), mDefaultTemp);

    // A stored path that lacks the FretgroveTempData folder is completed at launch, and the
    // completed path is written back to the settings.
    Store({{kPrefTempPath, mFolder + "disk"}});
    Relaunch();
    EXPECT_EQ(GetTempFolder(), chosen);
    EXPECT_EQ(Settings()->StringOr(kPrefTempPath), mFolder + "disk/FretgroveTempData/");
}

TEST_F(AppFoldersTest, PrunesTheOldestLogs)
{
    // This makes 40 logs, numbered 10 to 49. The new log is the 41st, and 32 are kept, so the nine
    // from 10 to 18 go and 19 becomes the oldest.
    for (int day = 10; day < 50; ++day)
        WriteFile(GetLogsFolder() + "Fretgrove-1-200001" + std::to_string(day) + ".log", "x");
    const std::string log = CreateDatedLogFile("Fretgrove-1");
    EXPECT_TRUE(std::regex_match(FileNameOf(log), std::regex(R"(Fretgrove-1-\d{8}-\d{6}\.log)")));
    const auto logs = FilesIn("Documents/Marrowfen/Logs");
    EXPECT_EQ(logs.size(), 32u);
    EXPECT_EQ(*logs.begin(), "Fretgrove-1-20000119.log");
}

TEST_F(AppFoldersTest, FindsDrumSessionsAndMetronomesByTheirLiteralNames)
{
    Store({{kPrefStickwellPath, mFolder}});
    EXPECT_EQ(GetDrumSessionFolder(), mFolder + ".local/share/Marrowfen/Stickwells/");
    // Square brackets are wildcards in a file pattern, so this name is found only if it is matched
    // literally.
    const std::string unnamed = Put("My Stickwells/Rock [live].mrd");
    Store({{kPrefStickwellPath, mFolder + "My Stickwells"}});
    Relaunch();
    RegisterContentSearchPaths();

    const std::string named = mFolder + "outside.mrd";
    ASSERT_TRUE(ZipFileList({Put("drum.meta", "\"name\":\"Shuffle\"\n"), Put("Bell [hi].pdp")}, mFolder, named));
    EXPECT_EQ(GetDrumSessionName(named), "Shuffle");
    // Without a name inside the file, the file name without its extension serves instead. A
    // missing file gives an empty name.
    EXPECT_EQ(GetDrumSessionName(unnamed), "Rock [live]");
    EXPECT_EQ(GetDrumSessionName(mFolder + "missing.mrd"), "");
    const std::string escaping = mFolder + "escaping.mrd";
    ASSERT_TRUE(ZipFileList({Put("drum.meta", "\"name\":\"../../x\"\n")}, mFolder, escaping));
    // The two leading dots and both slashes each become an underscore, while the later dots stay.
    EXPECT_EQ(GetDrumSessionName(escaping), "___.._x");
    const std::string longNamed = mFolder + "long.mrd";
    ASSERT_TRUE(ZipFileList({Put("drum.meta", "\"name\":\"" + std::string(5000, 'x') + "\"\n")}, mFolder, longNamed));
    // The name is cut so that it still fits the longest file name once the four characters of
    // ".mrd" are added.
    EXPECT_EQ(GetDrumSessionName(longNamed).size() + 4, kLongestName);

    std::string path;
    EXPECT_TRUE(FindDrumSessionFile("Rock [live]", path));
    EXPECT_EQ(path, unnamed);
    // outside.mrd does exist one level above the search folder, so the first name would succeed if
    // climbing were allowed. The second would match any session if it were taken as a pattern.
    EXPECT_FALSE(FindDrumSessionFile("../outside", path) || FindDrumSessionFile("*", path));

    DSearchPath::DeleteAll();
    // The trailing question mark makes the inside of the archive the search folder. Only the .pdp
    // entry is listed, without its extension.
    DSearchPath::Get(kSearchPathMetronomes)->AddFolder(named + "?");
    Paths parts;
    EXPECT_TRUE(ListMetronomeParts(parts));
    EXPECT_EQ(parts, Paths{"Bell [hi]"});
    EXPECT_TRUE(FindMetronomeFile("Bell [hi]", path));
}

TEST_F(PreferencesTest, ValuesComeBackExactlyAndOtherKeysStay)
{
    // Settings are kept one to a line with tabs between the fields, so the tab and newline must be
    // escaped. The literal "%0A" checks that text resembling an escape is not turned into a
    // newline.
    const std::string awkward = "a \"quoted\"\tname\n100%0A";
    Store({{"gain", 0.1f}, {"large", int64_t{1} << 40}});
    const DMessagePtr more = MakeMessage(kMsgReadState, {{awkward, awkward}, {"colour", DColor{}}});
    more->SetInt32("narrow", 1);
    DPreferences::Instance()->SetUserSettings(more);
    Relaunch();

    const DMessagePtr settings = Settings();
    // Of five entries three remain: the colour and the 32-bit integer are not kept. Storing the
    // second message leaves the keys of the first in place.
    EXPECT_EQ(settings->Items().size(), 3u);
    EXPECT_EQ(settings->FindFloat("gain"), 0.1f);
    EXPECT_EQ(settings->FindInt64("large"), int64_t{1} << 40);
    EXPECT_EQ(settings->FindString(awkward), awkward);
}

TEST_F(PreferencesTest, PassesOverForeignLinesButNotInexactNumbers)
{
    const char* file = ".config/Marrowfen/Fretgrove.conf";
    Put(file, "junk\nflag\tboolean\ttrue\nsize\tinteger\t512\n");
    EXPECT_EQ(Settings()->Items().size(), 1u);
    // Neither value can be held exactly: 0.1 has no finite binary form, and the integer is beyond
    // 64 bits. Reading the settings then throws, but the temporary folder still falls back to its
    // default.
    for (const char* line : {"a\treal\t0.1\n", "a\tinteger\t99999999999999999999\n"}) {
        Put(file, line);
        EXPECT_EQ(ErrorOf(Settings), "There was some truncation in the preferences file.");
        EXPECT_EQ(GetTempFolder(), mDefaultTemp);
    }
}

TEST_F(PreferencesTest, NeitherThreadsNorAFullDiskLoseASetting)
{
    {
        // The threads join when this vector leaves its block, so all eight keys are stored before
        // the disk fills up. Each store must keep the keys of the others, or racing writers would
        // drop some.
        std::vector<std::jthread> writers;
        for (int index = 0; index < 8; ++index)
            writers.emplace_back([index] { Store({{"key" + std::to_string(index), index}}); });
    }
    {
        // The failed store must leave the earlier file whole, which is why eight keys are expected
        // and not nine or none.
        const FullDisk full(10);
        Store({{"lost", 1}});
    }
    EXPECT_EQ(Settings()->Items().size(), 8u);
}

} // namespace
} // namespace marrowfen::test
