/*
 * Opens loop files into slots and finds missing ones, both around one remembered folder. Opening a
 * file stores its folder, and a search tries that folder silently before it asks the musician.
 */
#include "app/DLoopFiles.h"

#include "app/AppMessages.h"
#include "app/DUserPaths.h"
#include "backing/DMultiRexBay.h"
#include "foundation/DException.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"
#include "windowing/DApplication.h"
#include "windowing/dialogs/DFileDialog.h"
#include "windowing/dialogs/DMessageDialog.h"

namespace marrowfen {

DLoopFiles::DLoopFiles(const DApplication& app, const DUserPaths& userPaths, Notice showNotice,
                       std::function<void()> releaseWindow)
    : mApp(app), mUserPaths(userPaths), mShowNotice(std::move(showNotice)), mReleaseWindow(std::move(releaseWindow))
{
}

void DLoopFiles::Open(DMultiRexBay* bay, int slot, const std::string& path)
{
    if (!bay)
        return;
    // Stored before the attempt, so even a file that fails to open moves the folder that Locate
    // searches.
    mUserPaths.Set(kPrefRexPath, FolderOf(path));
    try {
        bay->OpenRex(slot, path);
    } catch (const std::exception&) {
        DException::Log(DException::FromCurrent());
        mShowNotice("Error Opening REX File", "Error opening file : " + path);
    }
}

std::string DLoopFiles::Locate(const std::string& missingPath)
{
    // Only the file name survives: with "/loops/" remembered, "/old/kick.rx2" is tried as
    // "/loops/kick.rx2". The folder must end with a slash, since none is added.
    const std::string name = FileNameOf(missingPath);
    const std::string folder = mUserPaths.Get(kPrefRexPath);
    if (DPath::IsFile(folder + name))
        return folder + name;
    // Checked after the remembered folder, so loops found there still resolve once the musician
    // has declined.
    if (mSkipMissing)
        return {};

    DMessageDialog question(DMessageType::YesNo, "Missing Rex File",
                            BaseNameOf(missingPath) + "\n\n is missing. Would you like to find it?");
    question.ShowBlocking(mApp.GetMainWindow());
    // Only an explicit No silences later questions; any other result but Yes gives up this loop
    // alone.
    if (question.Result() == DDialogResult::No)
        mSkipMissing = true;
    if (question.Result() != DDialogResult::Yes)
        return {};

    const std::string path = ShowOpenDialog("Find " + name, folder, name, name, mApp.GetMainWindow());
    // The file dialog leaves the window busy, and no command is behind this job to release it.
    mReleaseWindow();
    return path;
}

} // namespace marrowfen
