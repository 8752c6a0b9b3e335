// Where the open song lies on the disk.

#include "app/DPivaneApp.h"

#include "app/DWorkFolder.h"
#include "collaboration/DRiffBridge.h"
#include "foundation/files/DPath.h"

namespace marrowfen {

namespace {

constexpr int64_t kLeastFreeBytes = 2 * 1024 * 1024;

} // namespace

DWorkFolder DPivaneApp::WorkFolder() const
{
    return DRiffBridge::Connected() ? DWorkFolder::OfSharedSong(mTempFolder, mSongName.Value())
                                    : DWorkFolder::OfLocalSong(mTempFolder);
}

std::string DPivaneApp::GetSongWorkFolder()
{
    return WorkFolder().Path();
}

std::string DPivaneApp::GetSongFilePath()
{
    return WorkFolder().SongFile();
}

std::string DPivaneApp::GetRiffListPath()
{
    return WorkFolder().RiffList();
}

void DPivaneApp::CleanSongWorkFolder(bool forget, bool descend, bool onlyEmpty)
{
    // A shared song's folder is a cache of the server's files.
    if (DRiffBridge::Connected())
        return;

    const DWorkFolder folder = WorkFolder();
    if (!descend)
        folder.Empty();
    else if (onlyEmpty)
        folder.RemoveEmptyRiffFolders();
    else
        folder.Prune(RiffFilesOfSong());

    if (forget) {
        mSong.riffCounter = 1;
        mSong.path.Set({});
    }
}

bool DPivaneApp::HasRoomToRecord()
{
    return DPath::FreeSpace(GetSongWorkFolder()) >= kLeastFreeBytes;
}

bool DPivaneApp::CheckDiskSpace()
{
    if (HasRoomToRecord())
        return true;
    mSteps.ShowNotice(
        "Running Low on Disk Space",
        "The disk used for recording is running low on space. \n Please save your song and make more room by "
        "deleting some files.\n Fretgrove should have at least a gigabyte (1 GB) available for recording.\n");
    return false;
}

} // namespace marrowfen
