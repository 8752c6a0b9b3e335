/*
 * Reports the loading of a part to the application by message, from construction to destruction,
 * and can lock its window meanwhile.
 */
#include "backing/drums/DPartLoadStatus.h"

#include "backing/BackingMessages.h"
#include "backing/drums/DDrumHost.h"
#include "foundation/DNode.h"

namespace marrowfen {

namespace {

void Tell(DNode* application, const DMessagePtr& message)
{
    if (application)
        application->SendMessage(application, message);
}

} // namespace

DPartLoadStatus::DPartLoadStatus(const DNode& sender, const std::string& partName)
{
    const auto host = DDrumHost::Installed();
    // Otherwise mApplication stays null, and Tell then drops each message, including those of the
    // destructor.
    if (!host->IsLoadingSharedSong() && !host->IsUploadingImportedLayers())
        mApplication = sender.FindNode(kPathApp);
    Tell(mApplication, MakeMessage(kMsgPushStatus, {{kKeyStatus, "Loading Drummer Part:  " + partName}}));
}

DPartLoadStatus::~DPartLoadStatus()
{
    if (mHoldsWindow)
        Tell(mApplication, MakeMessage(kMsgUnlockWindow, {{kKeySource, "RemoteLoadPart 1"}}));
    Tell(mApplication, MakeMessage(kMsgPopStatus));
}

void DPartLoadStatus::HoldWindow()
{
    // Remembered, so that the destructor unlocks only if a lock was asked for here, even if the
    // song has finished loading by then.
    mHoldsWindow = !DDrumHost::Installed()->IsLoadingSong();
    if (mHoldsWindow)
        Tell(mApplication, MakeMessage(kMsgLockWindow, {{kKeySource, "RemoteLoadPart"}}));
}

} // namespace marrowfen
