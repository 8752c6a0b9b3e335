// Publishing the song with Songbeam, whose connection DSongbeam keeps, and the launch notice.

#include "app/DPivaneApp.h"

#include "app/DWorkFolder.h"
#include "app/Settings.h"
#include "app/publish/LaunchNotice.h"
#include "app/publish/SongMetadata.h"
#include "collaboration/DRiffBridge.h"
#include "foundation/DebugLog.h"
#include "riffs/DRiffBay.h"
#include "windowing/WebPages.h"

namespace marrowfen {

namespace {

// Sends the song to Songbeam and shows the launch notice. Publishing is one step of mSongbeam: the
// description goes first, then the takes are waited for, the riff files and the song file are
// written, and the song is sent with the choices that the description brought back.
DSongOrigin OriginOf(bool layersFromMobileDevice)
{
    DSongOrigin origin{.isFromMobileDevice = layersFromMobileDevice};
    if (const DRiffBridge* bridge = DRiffBridge::Connected())
        origin.sessionSong = bridge->SongName();
    return origin;
}

} // namespace

void DPivaneApp::StopPublishingClient()
{
    mSongbeam.Disconnect();
}

void DPivaneApp::RemotePublishSong(const DMessagePtr& request)
{
    mSongbeam.RunStep([&] {
        const DMessagePtr choices = mSongbeam.SendDescription(*request, OriginOf(mLayersFromMobileDevice));
        // Before the riff files are written, so that they are not written while takes are still
        // being finished.
        mSession.WaitForTakes();
        for (DRiffBay* riff : mSession.RiffsOfSong())
            WriteRiffFile(*riff, riff->GetFolder() + riff->Name() + kRiffMessageExtension);
        WriteSongFile();
        mSongbeam.SendSong(mSession.WorkFolder(), request, choices);
    });
}

// The launch notice.

void DPivaneApp::RemoteLaunchNotice(const DMessagePtr& message)
{
    // During the launch, the busy state set here is not cleared on return; LaunchNotice clears it
    // only when there is a notice to show.
    if (mRun.launching)
        mSteps.SetBusy(true);
    LaunchNotice(message->Int64Or(kKeyHadLeftovers, 0) != 0);
    if (!mRun.launching)
        mSteps.SetBusy(false);
}

void DPivaneApp::LaunchNotice(bool hadLeftovers)
{
    const auto notice = FetchLaunchNotice(LaunchNoticeUrl(GetProductName(), GetBuild(), *UserSettings(), hadLeftovers));
    if (!notice)
        return;
    // The question needs the user's answer, so the window must take input first.
    mSteps.SetBusy(false);
    if (mSteps.AskYesOrNo(notice->title, notice->text))
        OpenURLInBrowser(notice->address);
}

} // namespace marrowfen
