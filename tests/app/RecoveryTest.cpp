// The real program, killed and started again, and with a damaged installation.

#include "app/AppMessages.h"
#include "app/DWorkFolder.h"
#include "app/Settings.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"
#include "support/TestEnvironment.h"
#include "support/app/StudioFixture.h"
#include "support/engine/JackProbe.h"
#include "support/engine/JackServer.h"
#include "support/windowing/ChildProcess.h"

#include <algorithm>
#include <csignal>

namespace marrowfen::test {
namespace {

constexpr int64_t kFrameBytes = 4;
/// At the template's tempo. A shorter take is a false start, and is not kept.
constexpr int64_t kBarBytes = 88200 * kFrameBytes;

class RecoveryTest : public testing::Test {
protected:
    RecoveryTest()
    {
        BecomeReturningUser();
        DPreferences::Create();
        StoreSetting(kPrefDeviceName, JackProbe::kDeviceName);
        probe.Play(StereoSignal::Noise(kBarBytes / kFrameBytes), 0, /*looped=*/true);
    }

    /// A message box has the bare product name for its title.
    bool WaitForTitle(const std::string& title)
    {
        return WaitUntil([&] { return user.ActiveWindowTitle() == title; });
    }

    /// Keys are ignored while the window is busy, which cannot be seen from outside.
    bool PressUntil(const std::string& key, const std::function<bool()>& condition)
    {
        constexpr int64_t kAnswerMilliseconds = 1500;
        return WaitUntil([&] {
            user.Key(key);
            return WaitUntil(condition, kAnswerMilliseconds);
        });
    }

    bool TakeIsLongerThan(int64_t bytes) const
    {
        std::vector<std::string> takes;
        ListFilesRecursive(work.Path() + "*.psi", takes);
        return std::ranges::any_of(takes, [&](const std::string& take) { return GetFileSize(take) > bytes; });
    }

    /// The file of the first layer, as the working copy has it.
    std::string SavedTake() const
    {
        std::vector<std::string> riffs;
        ListFilesRecursive(work.Path() + "*.rif", riffs);
        for (const std::string& riff : riffs)
            if (const auto take =
                    ReadMessageFile(riff)->FindString("." + BaseNameOf(riff) + ".recorder.layer0.fullpath"))
                return work.Path() + *take;
        return {};
    }

    /// The server goes too: it runs in step with its clients, and would wait for this one for ever.
    void Kill(ChildProcess& studio)
    {
        studio.Signal(SIGKILL);
        studio.Wait();
        server.Kill();
    }

    void RecordAndStop()
    {
        ASSERT_TRUE(WaitForTitle("Fretgrove - Untitled"));
        ASSERT_TRUE(PressUntil("Return", [&] { return user.ActiveWindowTitle() == "Fretgrove - Untitled*"; }));
        ASSERT_TRUE(WaitUntil([&] { return TakeIsLongerThan(kBarBytes); }));
        user.Key("space");
        ASSERT_TRUE(WaitUntil([&] { return !SavedTake().empty(); }));
    }

    JackServer server;
    JackProbe probe;
    TestDisplay& user = TestDisplay::Get();
    const std::string program = BuildFolder() + "/bin/fretgrove";
    const DWorkFolder work = DWorkFolder::OfLocalSong(GetTempFolder());
};

TEST_F(RecoveryTest, ATakeSurvivesAKillAndIsSavedOnTheWayOut)
{
    ChildProcess killed({program});
    RecordAndStop();
    Kill(killed);
    ASSERT_FALSE(HasFailure());
    const std::string takeFile = SavedTake();
    const std::string take = ReadFile(takeFile);

    ChildProcess next({program});
    ASSERT_TRUE(WaitForTitle("Fretgrove"));
    ASSERT_TRUE(PressUntil("Return", [&] { return user.ActiveWindowTitle() == "Fretgrove - Untitled*"; }));

    const std::string song = MakeScratchFolder() + "/Rescued.fgs";
    ASSERT_TRUE(PressUntil("ctrl+q", [&] { return user.ActiveWindowTitle() == "Save Changes?"; }));
    user.Key("Return");
    ASSERT_TRUE(WaitForTitle("Save Song"));
    user.Type(song + "\n");
    EXPECT_EQ(next.Wait(), 0);
    EXPECT_FALSE(DPath::Exists(takeFile));

    ASSERT_TRUE(work.Unpack(song));
    EXPECT_EQ(SavedTake(), takeFile);
    EXPECT_TRUE(ReadFile(takeFile) == take);
}

TEST_F(RecoveryTest, ADamagedSongTemplateIsReportedOnceAndLeavesASongToRecordInto)
{
    const std::string copy = MakeScratchFolder();
    ASSERT_EQ(RunCommand("cd " + copy + " && mkdir bin Resources && cp " + program + " bin && ln -s " + BuildFolder() +
                         "/Resources/* Resources && rm Resources/default.fgs && echo x > Resources/default.fgs")
                  .status,
              0);

    ChildProcess studio({copy + "/bin/fretgrove"});
    ASSERT_TRUE(WaitForTitle("Fretgrove"));
    user.Key("Return");
    RecordAndStop();
    Kill(studio);
}

} // namespace
} // namespace marrowfen::test
