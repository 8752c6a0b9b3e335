// What the application does with messages and jobs once it has launched.

#include "backing/BackingMessages.h"
#include "backing/drums/DDrummerBay.h"
#include "collaboration/CollaborationMessages.h"
#include "effects/EffectsMessages.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "network/DNetworkLooper.h"
#include "riffs/DRiffBay.h"
#include "riffs/song/DRiffSwitcher.h"
#include "screens/ScreensMessages.h"
#include "support/TestEnvironment.h"
#include "support/app/StudioFixture.h"
#include "support/backing/DrumSessions.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

// Sends messages and jobs to a launched application and checks the dialogs, files and riffs that
// result. SetUp launches it for each test, and Send passes a message on and settles, so that its
// effects can be checked on the next line. Dialogs have to be announced before the message that
// raises them. The drum session tests feed in archives built by MakeLicensedSession, whole or
// damaged.
class Messages : public StudioFixture {
protected:
    void SetUp() override { Launch(); }

    void Send(const DMessagePtr& message)
    {
        App().SendMessage(&App(), message);
        Settle();
    }

    // Asks the current riff's drummer node for its choices, so a new session has to show up there
    // without another launch.
    bool OffersDrummer(const std::string& name)
    {
        DStringList names;
        CurrentRiff().GetDrummerBay()->DrummerNode().GetChoices(names);
        return std::count(names.begin(), names.end(), name) > 0;
    }

    static std::string MakeLicensedSession()
    {
        const std::string folder = MakeScratchFolder();
        // The parts are zipped from within their folder, so the entries carry no folder name. The
        // license.txt beside them is what brings up the agreement, and the archive's own name,
        // Thunder, is the one that the drummer is offered under.
        WritePulseParts(folder + "/parts/", {{"Verse", {{50}}}});
        WriteFile(folder + "/parts/license.txt", "Play it loud.");
        EXPECT_EQ(RunCommand("cd " + folder + "/parts && zip -q ../Thunder.MRD *").status, 0);
        return folder + "/Thunder.MRD";
    }
};

TEST_F(Messages, ADrumSessionIsInstalledOnlyOnItsTerms)
{
    // The same message is sent twice: refusing the terms must install nothing, and must not stand
    // in the way of accepting them later.
    const DMessagePtr open = MakeMessage(kMsgCommandLineFile, {{kKeyCommandLine, MakeLicensedSession()}});
    ExpectDialog("License Agreement", kButtonNot);
    Send(open);
    EXPECT_FALSE(OffersDrummer("Thunder"));

    ExpectDialog("License Agreement", kButtonOK);
    ExpectDialog("installed and ready", kButtonOK);
    Send(open);
    EXPECT_TRUE(OffersDrummer("Thunder"));
}

TEST_F(Messages, ADamagedDrumSessionIsRefusedAndSaysSo)
{
    const std::string session = ReadFile(MakeLicensedSession());
    const std::string folder = MakeScratchFolder() + "/";
    // The first file is no zip at all. The second is the front half of a good one, and a zip keeps
    // its directory at the end, so that is missing.
    for (const auto& [name, bytes] :
         {std::pair{"Garbage.mrd", std::string(4096, '\x7f')}, {"Cut.mrd", session.substr(0, session.size() / 2)}}) {
        SCOPED_TRACE(name);
        WriteFile(folder + name, bytes);
        ExpectDialog("is not a Stickwell, or it is damaged, so nothing has been installed", kButtonOK);
        Send(MakeMessage(kMsgCommandLineFile, {{kKeyCommandLine, folder + name}}));
        EXPECT_FALSE(DPath::Exists(GetDrumSessionFolder() + name));
    }
}

TEST_F(Messages, ADrumSessionThatCannotBeCopiedIsNotCalledInstalled)
{
    std::string folder = GetDrumSessionFolder();
    // The folder's path ends in a slash, which has to go before a plain file can be written under
    // that name. With the file in its place, no session can be copied there.
    folder.pop_back();
    DPath::Delete(folder);
    WriteFile(folder, "a file in the folder's place");

    ExpectDialog("License Agreement", kButtonOK);
    ExpectDialog("could not be copied", kButtonOK);
    Send(MakeMessage(kMsgCommandLineFile, {{kKeyCommandLine, MakeLicensedSession()}}));
}

TEST_F(Messages, AStoreWithNoWebServiceSaysWhereToNameOne)
{
    for (const int32_t request : {kMsgGetMoreDrums, kMsgGetMoreAmps}) {
        ExpectDialog("No web service is set", kButtonOK);
        Send(MakeMessage(request));
    }
}

TEST_F(Messages, ADeletedRiffTakesItsFolderAlong)
{
    Command(kCmdNewRiff);
    RecordTake();
    const std::string folder = CurrentRiff().GetFolder();
    // Without this wait the folder might not be there yet, and the check below would pass with
    // nothing deleted.
    ASSERT_TRUE(PumpUntil([&] { return DPath::Exists(folder + CurrentRiff().Name() + ".rif"); }));

    Switcher().PostRemoveRiff(&CurrentRiff(), kLocalOrigin);
    EXPECT_TRUE(PumpUntil([&] { return !DPath::Exists(folder); }));
}

TEST_F(Messages, AJobThatThrowsIsReportedAndReleasesTheWindow)
{
    // Stands for the status that is shown while a job runs. The failed job has to take it down
    // again, and the take recorded at the end shows that the window accepts input once more.
    App().PushStatus("WORKING...");
    ExpectDialog("The job has failed.", kButtonOK);
    App().PostLockedJob([](DPivaneApp&, const DMessagePtr&) { throw DException("The job has failed."); }, nullptr,
                        "Fail");
    Settle();
    EXPECT_EQ(App().FindNode<DStringNode>("status")->Value(), "");
    RecordTake();
}

TEST_F(Messages, AFailedLoginLeavesTheUsersOwnSongAlone)
{
    RecordTake();
    const DRiffBay* riff = &CurrentRiff();
    Send(DNetworkLooper::MakeLossMessage(App(), kErrorSessionFailed));
    // Compares addresses, so a riff that was loaded anew would not pass for the old one.
    EXPECT_EQ(&CurrentRiff(), riff);
    EXPECT_TRUE(App().IsModified());
}

} // namespace
} // namespace marrowfen::test
