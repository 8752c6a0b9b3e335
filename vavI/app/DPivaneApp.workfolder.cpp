// Where the open song lies on the disk. The session knows; these answer for it.

#include "app/DPivaneApp.h"

namespace marrowfen {

std::string DPivaneApp::GetSongWorkFolder()
{
    return mSession.WorkFolder().Path();
}

std::string DPivaneApp::GetSongFilePath()
{
    return mSession.WorkFolder().SongFile();
}

std::string DPivaneApp::GetRiffListPath()
{
    return mSession.WorkFolder().RiffList();
}

void DPivaneApp::CleanSongWorkFolder(bool forget, bool descend, bool onlyEmpty)
{
    mSession.Clean(forget, descend, onlyEmpty);
}

bool DPivaneApp::CheckDiskSpace()
{
    return mSession.CheckDiskSpace();
}

} // namespace marrowfen
