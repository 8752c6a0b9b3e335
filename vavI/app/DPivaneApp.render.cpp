// The mix-down and the exports of riffs as WAV files. The renders themselves are DRendering's.

#include "app/DPivaneApp.h"

#include "riffs/song/DRiffSwitcher.h"
#include "windowing/dialogs/DMixDialog.h"

namespace marrowfen {

// Asks how to mix the song down and passes the work to mRendering, which also exports the current
// riff, all riffs or one by index. Takes are waited for before a mix, so that it has them.
void DPivaneApp::MixDownSong(const DMessagePtr&)
{
    DMixDialog dialog;
    dialog.ShowBlocking(GetMainWindow());
    if (dialog.Result() == DDialogResult::Help)
        OpenHelp("/Mix");

    if (dialog.Result() == DDialogResult::Yes) {
        mSession.WaitForTakes();
        const bool toRiff = dialog.Format() == DMixFormat::NewRiff;
        // When the account check fails, && skips the mix. A true result returns without posting
        // not-busy, which is then left to the rendering; a false one falls through to it.
        if (toRiff ? CheckCreatorAccount() && mRendering.MixToRiff(GetSongWorkFolder())
                   : mRendering.MixToFile(dialog.Format()))
            return;
    }
    mSteps.PostNotBusy("MixDownSong");
}

bool DPivaneApp::ExportCurrentRiffToWAV()
{
    return mRendering.ExportRiffs("Export Current Riff", {mGraph.switcher->GetCurrentRiff()}, mSong.path.Get(),
                                  mUseFloat);
}

bool DPivaneApp::ExportAllRiffsToWAV()
{
    std::vector<DRiffBay*> riffs = mGraph.switcher->GetRiffs();
    // The song layers come first in the list, ahead of the switcher's riffs.
    riffs.insert(riffs.begin(), mGraph.switcher->GetSongLayersRiff());
    return mRendering.ExportRiffs("Export All Riffs", riffs, mSong.path.Get(), mUseFloat);
}

bool DPivaneApp::ExportRiffByIndex(DRendering::ExportRun run)
{
    return mRendering.ExportRiffByIndex(std::move(run));
}

} // namespace marrowfen
