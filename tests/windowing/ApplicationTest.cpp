/*
 * Tests the application's message loop, how it shows reported errors, which thread views are told
 * on, and how web pages are opened. The test's thread is the main thread, so anything that blocks
 * it, such as Run or a modal dialog, is answered from a BackgroundJob, a Meanwhile or a tick timer
 * set up beforehand. Several tests pump a few extra ticks to give an unwanted box or call the
 * chance to show itself before they check that none came.
 */
#include "foundation/DIntNode.h"
#include "foundation/ScopeGuard.h"
#include "support/TestEnvironment.h"
#include "support/engine/ReportedErrors.h"
#include "support/windowing/ApplicationFixture.h"
#include "windowing/MainLoop.h"
#include "windowing/WebPages.h"
#include "windowing/dialogs/DMessageDialog.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace marrowfen::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

TEST(ApplicationLoop, RunsPostedWorkAndOpensDocumentsUntilStopped)
{
    // The version string is checked on both sides of the application's construction, because it
    // changes once there is one.
    EXPECT_EQ(DApplication::FullVersionString(), "0_0_0");
    RecordingApplication app;
    EXPECT_EQ(DApplication::FullVersionString(), "DApplication_0.0.0_0");
    app.OpenDocuments({"/a.fgs", "/b.mrd"});

    bool onMainThread = false;
    const BackgroundJob job([&] {
        // The job waits for the loop to run before it posts. The stop is sent last, behind the
        // work that the test checks, and it is what lets Run return.
        ASSERT_TRUE(WaitUntil([&] { return app.IsRunning(); }));
        app.Post([] { throw DException("dealt with"); });
        app.Post([&] { onMainThread = MainLoop::IsMainThread(); });
        // A message box with a title but no contents must not come up: nobody is here to answer
        // it, and Run would not get as far as the stop.
        app.SendMessage(&app, MakeMessage(kMsgShowMessage, {{kKeyTitle, "No contents"}}));
        app.SendMessage(&app, MakeMessage(kMsgStopApplication));
    });
    app.Run();
    EXPECT_TRUE(onMainThread);
    EXPECT_THAT(app.errors, ElementsAre("dealt with"));
    EXPECT_THAT(app.commands, ElementsAre("open /a.fgs", "open /b.mrd"));
}

// A plain DApplication does not deal with the exception, unlike the recording one above, so it has
// to come out of Run. Both the program's own exception type and a foreign one are tried, and
// afterwards the application must no longer count as running.
TEST(ApplicationLoop, WhatNobodyDealsWithLeavesRun)
{
    DApplication app("app");
    {
        const Meanwhile fail([&] { app.Post([] { throw DException("fatal"); }); });
        EXPECT_THROW(app.Run(), DException);
    }
    const Meanwhile fail([&] { app.Post([] { throw std::range_error("unknown"); }); });
    EXPECT_ANY_THROW(app.Run());
    EXPECT_FALSE(app.IsRunning());
}

using Application = ApplicationFixture;

TEST(ApplicationLoopDeathTest, AWindowOperationOffTheMainThreadStopsADebugBuild)
{
    if (!kChecksContracts)
        GTEST_SKIP() << "only debug builds look";
    MainLoop::Start();
    // On the main thread the same check has to pass, which shows that the death below comes from
    // the thread and not from the call.
    MainLoop::AssertMainThread("here");
    EXPECT_DEATH(std::thread([] { MainLoop::AssertMainThread("DWindow::Show"); }).join(),
                 "DWindow::Show was called off the main thread");
}

TEST_F(Application, AnErrorReportedOverAndOverIsShownOnce)
{
    {
        const BackgroundJob job([] {
            for (int i = 0; i < 3; ++i)
                DException::Report(DException("The disk is full."));
        });
        // WaitUntil does not pump the loop as PumpUntil would, so all three reports are in before
        // the first can be shown.
        ASSERT_TRUE(WaitUntil([&] { return job.IsFinished(); }));
    }
    const Meanwhile user([&] {
        const DGenericDialog* box = PumpUntilDialog();
        ASSERT_TRUE(box);
        EXPECT_THAT(box->GetText(DMessageDialog::kContents), HasSubstr("The disk is full."));
        mUser.Key("Return");
    });
    // The first ticks bring up the box, which the script answers; the rest would bring up a second
    // one, if the repeats had been kept.
    PumpTicks(3);
    EXPECT_EQ(mApp.Count(kMsgShowMessage), 1);
}

// A full disk stops the recording, whose question may come up before the failed write's report arrives from its thread.
TEST_F(Application, AnErrorReportedWhileAQuestionIsUpWaitsForItsAnswer)
{
    constexpr char kQuestion[] = "Make room.";
    bool answered = false;
    std::vector<std::string> shownOverTheQuestion;
    std::vector<std::string> shownAfterIt;
    // Answers each box except the question, and notes whether it came before or after the
    // question's answer. The question itself is left to the other script.
    const DTickTimer user([&] {
        DGenericDialog* box = DGenericDialog::Frontmost();
        if (!box || box->GetText(DMessageDialog::kContents) == kQuestion)
            return;
        (answered ? shownAfterIt : shownOverTheQuestion).push_back(box->GetText(DMessageDialog::kContents));
        box->SendCommand(kButtonYes);
    });
    const Meanwhile musician([&] {
        DGenericDialog* question = PumpUntilDialog();
        ASSERT_TRUE(question);
        {
            const BackgroundJob job([] { DException::Report(DException("The disk is full.")); });
            ASSERT_TRUE(PumpUntil([&] { return job.IsFinished(); }));
        }
        // The report has been made by now, so these ticks are its chance to appear over the
        // question, which the test says it must not take.
        PumpTicks(3);
        answered = true;
        question->SendCommand(kButtonYes);
    });
    // Blocks here and runs the loop from which both scripts above are called, so they have to
    // exist already.
    DMessageDialog(DMessageType::Information, "Running Low", kQuestion).ShowBlocking(mWindow.get());

    EXPECT_TRUE(PumpUntil([&] { return !shownAfterIt.empty(); }));
    EXPECT_THAT(shownOverTheQuestion, ElementsAre());
    EXPECT_THAT(shownAfterIt, ElementsAre(HasSubstr("The disk is full.")));
}

TEST_F(Application, ItsTickWaitsForItsOwnMessageBoxWhileWindowsGoOn)
{
    bool applicationWentOn = false;
    bool windowWentOn = false;
    mApp.SendMessage(&mApp, MakeMessage(kMsgShowMessage, {{kKeyTitle, "t"}, {kKeyContents, "c"}}));
    // This is queued behind the message box, so it shows whether the application goes on before
    // the box is answered.
    mApp.Post([&] { applicationWentOn = true; });

    const DTickTimer user([&] {
        if (!DGenericDialog::Frontmost())
            return;
        // With the box up, work posted to the window must run while the application's own stays in
        // the queue. Only the command at the end lets the application continue.
        mWindow->Post([&] { windowWentOn = true; });
        EXPECT_TRUE(PumpUntil([&] { return windowWentOn; }));
        PumpTicks(3);
        EXPECT_FALSE(applicationWentOn);
        DGenericDialog::Frontmost()->SendCommand(kButtonYes);
    });
    EXPECT_TRUE(PumpUntil([&] { return applicationWentOn && windowWentOn; }));
}

// A layer panel is built, and bound to its layer, before it joins the window, and stays bound while it is removed.
TEST_F(Application, AViewOutsideItsWindowHearsOnlyOnTheMainThread)
{
    struct Watcher : DView {
        Watcher() : DView("watcher", {}) {}
        void TargetValueChanged(const DMessagePtr&) override
        {
            handledElsewhere += MainLoop::IsMainThread() ? 0 : 1;
            ++heard;
        }
        std::atomic<int> heard = 0;
        std::atomic<int> handledElsewhere = 0;
    };
    DLooper engine("engine");
    auto* position = engine.MakeChild<DIntNode>("position");
    engine.Run();
    // Ends the engine's thread even when an ASSERT leaves the test early.
    const ScopeGuard stopEngine([&] { engine.StopAndJoin(); });
    auto built = std::make_unique<Watcher>();
    Watcher& watcher = *built;
    watcher.SetTarget(position);
    // The value is set on the engine's thread while this one pumps. It also serves as the expected
    // number of calls: after 1, 2 and 3 the watcher must have heard once, twice and three times.
    const auto hearFromEngine = [&](int64_t value) {
        engine.Post([=] { position->SetValue(value); });
        return PumpUntil([&] { return watcher.heard == value; });
    };

    ASSERT_TRUE(hearFromEngine(1));
    // The same watcher is tried before it joins the window, inside it and after its removal, and
    // has to hear on the main thread in each of these states.
    mWindow->AddView(std::move(built));
    ASSERT_TRUE(hearFromEngine(2));
    const std::unique_ptr<DView> removed = mWindow->RootView().RemoveView(&watcher);
    ASSERT_TRUE(hearFromEngine(3));
    EXPECT_EQ(watcher.handledElsewhere, 0);
}

TEST(WebPages, OnlyWebAddressesAreOpenedAndNoShellSeesThem)
{
    for (const char* address : {"", "http://", "file:///etc/passwd", "/bin/sh", "--help", "ftp://host/", "javascript:1",
                                " http://a", "http://a\nb"})
        EXPECT_FALSE(IsOpenableURL(address)) << address;

    const std::string folder = MakeScratchFolder();
    // Stands in for the desktop's opener and logs each argument with a bar behind it. An address
    // that was split at its space would leave two bars, and one that a shell had expanded would
    // read differently.
    WriteFile(folder + "/xdg-open", "#!/bin/sh\nprintf '%s|' \"$@\" >> \"$0.log\"\n");
    WriteFile(folder + "/xdg-open.log", "");
    ASSERT_EQ(RunCommand("chmod +x " + folder + "/xdg-open").status, 0);
    const std::string path = std::getenv("PATH");
    const ScopeGuard restore([&] { setenv("PATH", path.c_str(), 1); });
    // PATH changes only after chmod has run, which is still found through the old one. The script
    // needs no PATH, as it names its shell in full and printf is built in.
    setenv("PATH", folder.c_str(), 1);

    // The capitals show that the scheme's case does not matter; the rest is full of characters
    // that a shell would act on.
    const std::string address = "HTTPS://example.invalid/?a=$(id) b;'c";
    OpenURLInBrowser("file:///etc/passwd");
    OpenURLInBrowser(address);
    // The log is compared as a whole, so an entry for the file address would make it differ.
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(folder + "/xdg-open.log") == address + "|"; }));
}

// Where no browser takes the page, as where the desktop has none, the musician is given its address.
TEST(WebPages, APageThatNoBrowserOpensIsReportedWithItsAddress)
{
    const std::string folder = MakeScratchFolder();
    const std::string path = std::getenv("PATH");
    const ScopeGuard restore([&] { setenv("PATH", path.c_str(), 1); });
    setenv("PATH", folder.c_str(), 1);

    const std::string address = "https://example.invalid/store/amps";
    // The first round has no opener in the folder at all, the second has one that starts but fails
    // with status 3. The order matters, since a script once written stays there.
    for (const char* opener : {"", "#!/bin/sh\nexit 3\n"}) {
        SCOPED_TRACE(opener);
        if (*opener) {
            WriteFile(folder + "/xdg-open", opener);
            // PATH no longer leads to chmod here, so the permission is set without a command.
            std::filesystem::permissions(folder + "/xdg-open", std::filesystem::perms::owner_all);
        }
        // A fresh collector for each round keeps the first round's report out of the second's.
        const ReportedErrors reported;
        OpenURLInBrowser(address);
        ASSERT_TRUE(WaitUntil([&] { return !reported.Texts().empty(); }));
        EXPECT_THAT(reported.Texts(), ElementsAre(HasSubstr(address)));
    }
}

} // namespace
} // namespace marrowfen::test
