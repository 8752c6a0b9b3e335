// The built program as a process of its own: how it starts and ends, and what it does with the audio device.

#include "app/Settings.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "support/TestEnvironment.h"
#include "support/app/StudioFixture.h"
#include "support/engine/JackProbe.h"
#include "support/engine/JackServer.h"
#include "support/foundation/WaitUntil.h"
#include "support/windowing/ChildProcess.h"
#include "support/windowing/TestDisplay.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

using testing::HasSubstr;

// Runs the built or installed program as a child process and follows it from outside, through its
// logs, window titles, exit status and sound. A test prepares the desktop and any audio server
// first, starts the program, and waits for the launch to show in both the logs and the title. Quit
// then closes the window and gives the exit status. Because the processes run side by side, the
// program's progress is polled for.
std::string BuiltProgram()
{
    return BuildFolder() + "/bin/fretgrove";
}

// Reads the files anew at each call, so it can be polled while the program writes. With no log yet
// it gives an empty string, which callers take as "not there yet".
std::string Logs()
{
    std::vector<std::string> files;
    DPath::Glob(GetLogsFolder() + "*.log", files);
    std::string text;
    for (const std::string& file : files)
        text += ReadFile(file);
    return text;
}

bool WaitUntilLaunched(const std::string& title = "Fretgrove - Untitled")
{
    // The log line tells that the launch is over, the title that the window is in front and can
    // take keys.
    return WaitUntil([] { return Contains(Logs(), "LAUNCHING DONE"); }) &&
           TestDisplay::Get().WaitForActiveWindow(title);
}

/// The window ignores the close box for as long as it is busy.
std::optional<int> Quit(ChildProcess& program)
{
    // One click on the close box may be lost, so it is repeated until the log shows the teardown,
    // with 500 ms for each try. The result of the wait is dropped because the exit status tells
    // the outcome.
    std::ignore = WaitUntil([&] {
        TestDisplay::Get().CloseActiveWindow();
        return WaitUntil([] { return Contains(Logs(), "TEARDOWN: HELLO"); }, 500);
    });
    return program.Wait();
}

void PrepareDesktop()
{
    // Called for its effect alone: the display has to be there before a program is started that
    // opens a window on it.
    TestDisplay::Get();
    BecomeReturningUser();
}

TEST(Program, PlaysItsDrummerThroughTheDevice)
{
    // The server is declared before its client, the probe, and so outlives it when the test ends.
    const JackServer server;
    JackProbe probe;
    PrepareDesktop();
    DPreferences::Create();
    StoreSetting(kPrefDeviceName, JackProbe::kDeviceName);

    ChildProcess program({BuiltProgram()});
    ASSERT_TRUE(WaitUntilLaunched());
    // Silence before the key is pressed shows that the sound after it comes from playing.
    EXPECT_EQ(probe.Recording().Peak(), 0.0f);
    TestDisplay::Get().Key("space");
    EXPECT_TRUE(WaitUntil([&] { return probe.Recording().Peak() > 0.05f; }));
    TestDisplay::Get().KeepScreenshot("program-playing");
    EXPECT_EQ(Quit(program), 0);
}

TEST(Program, ExplainsADeviceThatItCannotUse)
{
    const JackServer server(48000);
    PrepareDesktop();
    ChildProcess program({BuiltProgram()});
    // The bare product name is the title of a message box. Together with the log line it shows the
    // launch held up half way by the explanation.
    ASSERT_TRUE(WaitUntil(
        [] { return TestDisplay::Get().ActiveWindowTitle() == "Fretgrove" && Contains(Logs(), "BAYS CONFIGURED"); }));
    EXPECT_THAT(Logs(), HasSubstr("USING SILENT DRIVER"));
    EXPECT_TRUE(WaitUntil([] {
        // Keys are ignored while the window is busy, so Escape is pressed again until the launch
        // goes on.
        TestDisplay::Get().Key("Escape");
        return Contains(Logs(), "LAUNCHING DONE");
    }));
    EXPECT_EQ(Quit(program), 0);
}

TEST(Program, ASecondInstanceHandsOverItsSongAndLeaves)
{
    HideAudioDevices();
    PrepareDesktop();
    const std::string folder = MakeScratchFolder();
    ASSERT_TRUE(DPath::Copy(GetResourcesFolder() + kDefaultSongFile, folder + "/First.fgs"));
    ASSERT_TRUE(DPath::Copy(GetResourcesFolder() + kDefaultSongFile, folder + "/Second.fgs"));

    ChildProcess first({BuiltProgram(), folder + "/First.fgs"});
    ASSERT_TRUE(WaitUntilLaunched("Fretgrove - First"));

    // With no song to hand over and no display, the second instance cannot do anything useful, so
    // it has to say why and fail.
    const CommandResult refused = RunCommand("env -u DISPLAY " + BuiltProgram());
    EXPECT_NE(refused.status, 0);
    EXPECT_THAT(refused.output, HasSubstr("already running"));

    // The song is named relative to the folder of the second instance, so that one has to complete
    // the path before the first can open it.
    EXPECT_EQ(RunCommand("cd " + folder + " && " + BuiltProgram() + " Second.fgs").status, 0);
    EXPECT_TRUE(TestDisplay::Get().WaitForActiveWindow("Fretgrove - Second"));
    EXPECT_EQ(Quit(first), 0);
}

TEST(Program, RunsWhereItIsInstalledAndSaysWhenFilesAreMissing)
{
    HideAudioDevices();
    PrepareDesktop();
    const std::string prefix = MakeScratchFolder();
    const CommandResult install = RunCommand("cmake --install " + BuildFolder() + " --prefix " + prefix);
    ASSERT_EQ(install.status, 0);
    EXPECT_THAT(ReadFile(prefix + "/share/applications/fretgrove.desktop"), HasSubstr("x-fretgrove-riff;"));
    // Each cache is written, or the install says which tool it lacks.
    for (const auto& [tool, cache] : {std::pair{"update-mime-database", "/share/mime/mime.cache"},
                                      std::pair{"update-desktop-database", "/share/applications/mimeinfo.cache"}})
        EXPECT_TRUE(DPath::Exists(prefix + cache) || Contains(install.output, tool)) << tool;
    // This file is made by update-mime-database, so it is checked only where that tool has run.
    if (DPath::Exists(prefix + "/share/mime/globs2")) {
        EXPECT_THAT(ReadFile(prefix + "/share/mime/globs2"), HasSubstr("application/x-fretgrove-riff:*.fgr"));
    }

    ChildProcess program({prefix + "/bin/fretgrove"});
    ASSERT_TRUE(WaitUntilLaunched());
    EXPECT_EQ(Quit(program), 0);

    // This one fails half way through the start, with the audio graph already built.
    DPath::Delete(prefix + "/share/fretgrove/main.dat");
    const std::string errors = prefix + "/errors.txt";
    // The error output goes to a file, which is read while the message box is still open. Closing
    // the box ends the program with status 1, not with a crash.
    ChildProcess broken({prefix + "/bin/fretgrove"}, errors);
    ASSERT_TRUE(TestDisplay::Get().WaitForActiveWindow("Fretgrove"));
    EXPECT_THAT(ReadFile(errors), HasSubstr("Fretgrove has to quit"));
    TestDisplay::Get().CloseActiveWindow();
    EXPECT_EQ(broken.Wait(), 1);
}

} // namespace
} // namespace marrowfen::test
