#include "stress/Session.h"

#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "support/TestEnvironment.h"
#include "support/foundation/WaitUntil.h"

#include <sched.h>
#include <sys/mount.h>

#include <cstdio>

namespace marrowfen::test {

namespace {

constexpr char kMessageBox[] = "Fretgrove";
constexpr char kSaveQuestion[] = "Save Changes?";
constexpr int64_t kQuietMilliseconds = 3000;
/// From the bottom right corner of the question.
constexpr DPoint kReplaceButton{-150, -26};

/// A small file system under the work folder, seen only by this process and those it starts.
class SmallDisk {
public:
    SmallDisk()
    {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", mFolder.c_str(), "tmpfs", 0, "size=32m") != 0)
            throw std::runtime_error("Filling a disk takes the right to mount one.");
    }
    ~SmallDisk() { umount2(mFolder.c_str(), MNT_DETACH); }

    const std::string& Folder() const { return mFolder; }
    void Fill() const { RunCommand("cat /dev/zero > " + mFolder + "filler"); }
    void MakeRoom() const { DPath::Delete(mFolder + "filler"); }

private:
    const std::string mFolder = GetTempFolder();
};

/// There must be one message, and there may be more. A recording stops by itself.
void ReadMessages(Studio& studio, const std::string& activity)
{
    studio.WaitForDialog(kMessageBox);
    studio.User().KeepScreenshot("disk-full-" + activity);
    const auto isAsking = [&] { return !studio.User().ActiveWindowTitle().starts_with("Fretgrove - "); };
    while (WaitUntil(isAsking, kQuietMilliseconds)) {
        // With the disk nearly full, a stop also offers to save.
        if (const std::string title = studio.User().ActiveWindowTitle(); title == kMessageBox || title == kSaveQuestion)
            studio.AnswerDialog(title, title == kMessageBox ? "Return" : "Escape");
    }
    studio.WaitUntilLit("riffrecorder.Stop");
    studio.WaitUntilReady();
}

void MixOver(Studio& studio, const std::string& path)
{
    StartMixDown(studio, path);
    const DRect question = studio.WaitForDialog("Replace File?").bounds;
    studio.User().Click(DPoint{question.Right(), question.Bottom()} + kReplaceButton);
}

} // namespace

void FillDiskWhile(const std::string& activity)
{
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
