#include "stress/Session.h"

#include "foundation/StringUtilities.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "support/TestEnvironment.h"
#include "support/foundation/SmallDisk.h"
#include "support/foundation/WaitUntil.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

namespace marrowfen::test {

namespace {

constexpr char kMessageBox[] = "Fretgrove";
constexpr char kSaveQuestion[] = "Save Changes?";
constexpr int64_t kQuietMilliseconds = 3000;
constexpr int64_t kAnswerMilliseconds = 5000;
constexpr std::chrono::minutes kAnsweringTime{2};
/// From the bottom right corner of the question.
constexpr DPoint kReplaceButton{-150, -26};

/// There must be one message, and there may be more: a recording stops by itself, and with the disk nearly full the
/// stop also asks to save. The keys go to the window with the focus, and that need not be the one on top, so each
/// answer goes to whichever window has it.
void ReadMessages(Studio& studio, const std::string& activity)
{
    bool told = false;
    const auto giveUp = std::chrono::steady_clock::now() + kAnsweringTime;
    const auto asking = [&] { return !studio.User().ActiveWindowTitle().starts_with("Fretgrove - "); };
    while (WaitUntil(asking, told ? kQuietMilliseconds : kTestTimeoutMilliseconds)) {
        const std::optional<ScreenWindow> dialog = studio.User().ActiveWindow();
        if (!dialog)
            continue;
        const std::string title = Trim(RunCommand("xdotool getwindowname " + dialog->id).output);
        if (title != kMessageBox && title != kSaveQuestion)
            studio.Fail("An unexpected window came up");
        if (std::chrono::steady_clock::now() > giveUp)
            studio.Fail("The messages did not end");
        if (title == kMessageBox && !told)
            studio.User().KeepScreenshot("disk-full-" + activity);
        told = told || title == kMessageBox;
        studio.User().Key(title == kMessageBox ? "Return" : "Escape");
        (void)WaitUntil([&] { return RunCommand("xwininfo -id " + dialog->id).status != 0; }, kAnswerMilliseconds);
    }
    if (!told)
        studio.Fail("No message said that the disk is full");
    studio.WaitUntilLit("riffrecorder.Stop");
    studio.WaitUntilReady();
}

void MixOver(Studio& studio, const std::string& path)
{
    StartMixDown(studio, path);
    const DRect question = studio.WaitForDialog("Replace File?").bounds;
    studio.User().Click(DPoint{question.Right(), question.Bottom()} + kReplaceButton);
}

/// Kills the program when it first opens a file in the folder, which a Save As does to write the song file, after the
/// values that it writes beside it. The open waits for an answer that never comes, so the kill cannot come too late.
/// False when there was no such open.
bool KillAtFirstOpenIn(Studio& studio, const std::string& folder, const std::function<void()>& start)
{
    const int watch = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
    if (watch < 0 || fanotify_mark(watch, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD, folder.c_str()))
        studio.Fail("Watching the opening of files takes the right to administer the system");
    start();
    pollfd events{watch, POLLIN, 0};
    fanotify_event_metadata event{};
    const bool opened = poll(&events, 1, kTestTimeoutMilliseconds) > 0 && read(watch, &event, sizeof event) > 0;
    studio.Kill();
    if (opened && event.fd >= 0)
        close(event.fd);
    close(watch);
    return opened;
}

int CountHiddenEntries(const std::string& folder)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.path().filename().string().starts_with(".");
    return count;
}

/// A kill in the middle of a Save As from a full disk leaves nothing beside its file after the next start, whose
/// recovery names the file that was saved last.
void KillWhileSavingElsewhere(Studio& studio, const SmallDisk& disk)
{
    const std::string folder = MakeScratchFolder();
    const std::string song = folder + "/Interrupted.fgs";
    studio.ClickForDialog("songview.save_as", "Save Song");
    studio.WaitForDialog("Save Song");
    const bool cutShort = KillAtFirstOpenIn(studio, folder, [&] {
        studio.User().Key("ctrl+a");
        studio.User().Type(song + "\n");
    });
    if (!cutShort || DPath::IsFile(song))
        studio.Fail("The kill did not cut the save short");
    disk.MakeRoom();

    studio.Start();
    studio.AnswerDialog(kMessageBox);
    studio.WaitForLaunch();
    studio.WaitUntilReady();
    std::printf("save_as_litter %d\nrecovery_renamed_song %d\n", CountHiddenEntries(folder),
                !studio.SongTitle().starts_with("Elsewhere"));
}

/// A Save As to another disk needs no room on the work folder's, and one that fails leaves the song its name.
void SaveElsewhereWithTheWorkDiskFull()
{
    const SmallDisk disk;
    Studio studio;
    const Session session(studio, disk.Folder());
    disk.Fill();

    studio.ClickForDialog("songview.save_as", "Save Song");
    studio.ChooseFile("Save Song", disk.Folder() + "Other.fgs");
    studio.AnswerDialog(kMessageBox);
    studio.WaitUntilReady();
    const bool renamedByFailure = !studio.SongTitle().starts_with("Song");

    const std::string elsewhere = MakeScratchFolder() + "/Elsewhere.fgs";
    studio.ClickForDialog("songview.save_as", "Save Song");
    studio.ChooseFile("Save Song", elsewhere);
    const bool saved = WaitUntil([&] { return studio.SongTitle() == "Elsewhere"; });
    if (!saved)
        studio.User().KeepScreenshot("save-as-blocked");
    const int blocked = !saved || session.CountMissingFrom(elsewhere) > 0;
    std::printf("save_as_blocked_by_full_work_disk %d\nfailed_save_renamed_song %d\n", blocked, renamedByFailure);
    KillWhileSavingElsewhere(studio, disk);
}

} // namespace

void FillDiskWhile(const std::string& activity)
{
    if (activity == "saving_elsewhere")
        return SaveElsewhereWithTheWorkDiskFull();

    const SmallDisk disk;
    Studio studio;
    const Session session(studio, disk.Folder());
    const std::string mix = disk.Folder() + "Mix.wav";
    WriteFile(mix, "an earlier mix");

    if (activity == "recording") {
        studio.Interface().Play(StereoSignal::Noise(10'007, 0.25f, 3), 0, /*looped=*/true);
        studio.Switch("riffrecorder.SingleShotRecord", false);
        studio.Switch("riffrecorder.Record", true);
    }
    disk.Fill();
    if (activity == "saving")
        studio.Click("songview.save");
    else if (activity == "exporting")
        MixOver(studio, mix);
    ReadMessages(studio, activity);

    int losses = !session.SongIsUnchanged() + (!DPath::IsFile(mix) || ReadFile(mix) != "an earlier mix");
    disk.MakeRoom();
    studio.Save();
    losses += session.CountMissingFrom(session.song);
    std::printf("disk_full_losses %d\n", losses);
}

} // namespace marrowfen::test
