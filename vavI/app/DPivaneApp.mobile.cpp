// Importing a song from a mobile recorder as the song layers. DMobileImport fetches the song; here it takes the song
// layers' place. All of it runs inside the riff import's job.

#include "app/DPivaneApp.h"

#include "app/DWorkFolder.h"
#include "app/mobile/DeviceTracks.h"
#include "network/DeviceDiscovery.h"
#include "riffs/DRiffBay.h"
#include "riffs/song/DRiffSwitcher.h"

namespace marrowfen {

DMobileDevice DPivaneApp::FindMobileDevice() const
{
    return IsSessionConnected() ? DMobileDevice() : BrowseForMobileDevice();
}

void DPivaneApp::iOSDeviceImport(const std::string& deviceAddress)
{
    mMobileImport.Import(deviceAddress);
}

bool DPivaneApp::ReplaceSongLayers(const std::string& stagedFolder, const DMessagePtr& values)
{
    const DWorkFolder work = mSession.WorkFolder();
    const std::string folder = work.RiffFolder(kSongLayersRiffName);
    mSteps.StopTransports();
    mSession.WaitForTakes();
    if (!SwapInFolder(stagedFolder, folder))
        return false;

    const auto riff = std::make_shared<DRiffBay>(kSongLayersRiffName, mJobs.FileLoop(), work.Path(), folder,
                                                 mGraph.monitor.get(), kLayerLimit, /*songLayers=*/true, mUseFloat);
    DRiffSwitcher& switcher = *mGraph.switcher;
    switcher.PostAddRiff(riff, values);
    switcher.PostSelectRiff(riff.get());
    switcher.Post([&switcher, riff] {
        riff->UpdateRecordedLength();
        switcher.UpdateSongLength();
    });
    mSteps.WaitForEngine();
    mLayersFromMobileDevice = true;
    MarkModified(Path());
    return true;
}

} // namespace marrowfen
