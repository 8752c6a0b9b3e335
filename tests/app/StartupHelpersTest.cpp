/*
 * Checks five small helpers, each in a test of its own: the stack of status texts, the lock that
 * gives a folder one owner, the choice of an artwork width, the remembered user folders and the
 * clearing of the link cache. The tests share no fixture. Most put their files in scratch folders,
 * but the link cache test works in the temporary and download folders that the helpers themselves
 * name.
 */
#include "app/AppMessages.h"
#include "app/Caches.h"
#include "app/DInstanceLock.h"
#include "app/DStatusStack.h"
#include "app/DUserPaths.h"
#include "app/GraphicsFolder.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "foundation/files/DPreferences.h"
#include "network/http/DownloadCache.h"
#include "support/TestEnvironment.h"

#include <gmock/gmock.h>

#include <utime.h>

namespace marrowfen::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

TEST(StatusStack, APopBringsBackTheOuterText)
{
    DStatusStack status;
    status.Push("SAVING");
    status.Push("PACKING");
    status.Pop();
    EXPECT_EQ(status.Node().Value(), "SAVING");
    status.Pop();
    // The third pop meets a stack that two pushes have already been taken off, and must leave the
    // text empty.
    status.Pop();
    EXPECT_EQ(status.Node().Value(), "");
}

TEST(InstanceLock, TheSecondComerHandsItsFilesToTheOwner)
{
    const std::string folder = MakeScratchFolder() + "/";
    // Held by pointer so that the lock can be given up in the middle of the test while the second
    // one lives on.
    auto first = std::make_unique<DInstanceLock>(folder);
    const DInstanceLock second(folder);
    EXPECT_FALSE(first->IsHeldByAnother());
    EXPECT_TRUE(second.IsHeldByAnother());

    // The line break inside the first path shows that the list is not simply split at line ends.
    EXPECT_TRUE(second.HandOver({"/songs/two\nlines.fgs", "/drums/Rock.mrd"}));
    EXPECT_THAT(first->TakeHandedOver(), ElementsAre("/songs/two\nlines.fgs", "/drums/Rock.mrd"));
    EXPECT_THAT(first->TakeHandedOver(), IsEmpty());

    first.reset();
    EXPECT_FALSE(second.HandOver({"/songs/late.fgs"}));
    EXPECT_FALSE(DInstanceLock(folder).IsHeldByAnother());
}

TEST(GraphicsFolder, TheWidestArtworkThatFitsIsChosen)
{
    const std::string resources = MakeScratchFolder() + "/";
    for (const char* file : {"1024/a.zip", "1280/a.zip", "0/a.zip", "help/index.html", "1600"})
        WriteFile(resources + file, "x");
    // Only folders named by a positive number count: "0", "help" and the plain file "1600" drop
    // out, and the widest comes first.
    const std::vector<int> widths = ListGraphicsWidths(resources);
    EXPECT_THAT(widths, ElementsAre(1280, 1024));

    EXPECT_EQ(FirstWidthThatFits(widths, 1280, 1024), 1280);
    // The width would fit, but 800 is too low for the 1280 artwork, so the next one down is taken.
    EXPECT_EQ(FirstWidthThatFits(widths, 1280, 800), 1024);
    EXPECT_EQ(FirstWidthThatFits(widths, 1366, 750), 0);
    EXPECT_EQ(FirstWidthThatFits(widths, 800, 1200), 0);
}

TEST(UserPaths, AFolderIsRememberedForAsLongAsItExists)
{
    DPreferences::Create();
    DUserPaths paths;
    paths.InitDefaults();
    EXPECT_EQ(paths.Get(kPrefExportPath), "");

    const std::string folder = MakeScratchFolder() + "/";
    paths.Set(kPrefSongPath, folder);
    EXPECT_EQ(paths.Get(kPrefSongPath), folder);
    DPath::Delete(folder);
    EXPECT_EQ(paths.Get(kPrefSongPath), GetSongsFolder());

    // Writing the file brings the deleted folder back, so the fallback below is due to the path
    // naming a file.
    WriteFile(folder + "file", "x");
    paths.Set(kPrefSongPath, folder + "file");
    EXPECT_EQ(paths.Get(kPrefSongPath), GetSongsFolder());
}

TEST(LinkCache, TheNinthSongPushesOutTheLeastRecentlyUsed)
{
    const auto song = [](int number) {
        return GetTempFolder() + kLinkCacheFolder + "/fretgrove" + std::to_string(number);
    };
    const std::string download = DownloadCacheFolder() + "picture";
    WriteFile(download, "x");
    for (int number = 0; number < 8; ++number)
        WriteFile(song(number) + "/song.sng", "x");
    // Song 5 is neither the first nor the last made, so its removal shows that the time decides
    // and not the number.
    const utimbuf longAgo{1000, 1000};
    utime(song(5).c_str(), &longAgo);

    CleanLinkCache();
    EXPECT_TRUE(DPath::Exists(song(5)) && DPath::Exists(download));

    WriteFile(song(8) + "/song.sng", "x");
    CleanLinkCache();
    for (int number = 0; number <= 8; ++number)
        EXPECT_EQ(DPath::Exists(song(number)), number != 5) << number;
    EXPECT_FALSE(DPath::Exists(download));
}

} // namespace
} // namespace marrowfen::test
