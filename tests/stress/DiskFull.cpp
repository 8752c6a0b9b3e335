#include "stress/Session.h"

#include "foundation/StringUtilities.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "support/TestEnvironment.h"
#include "support/foundation/SmallDisk.h"
#include "support/foundation/WaitUntil.h"

#include <chrono>
#include <cstdio>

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
    disk.MakeRoom();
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
