/*
 * Borrows the studio's own engine to render into a file, then puts the studio back. Start saves
 * where the musician was, stops audio, points the output at the file driver and runs it;
 * RestoreStudio undoes this from the saved values. Complete calls it before finishing the file,
 * and the destructor calls it for a render that never got that far. The mStarted flag keeps it
 * from running twice for one start.
 */
#include "app/DRender.h"

#include "app/DAudioGraph.h"
#include "backing/DMultiRexBay.h"
#include "backing/DReWireBay.h"
#include "effects/DLimiterBay.h"
#include "engine/DAudioFileDriverBay.h"
#include "engine/DControlBay.h"
#include "engine/DLooperBay.h"
#include "engine/DOutputBay.h"
#include "foundation/files/DFileStream.h"
#include "foundation/files/DReplacementFile.h"
#include "riffs/DRiffBay.h"
#include "riffs/recorder/DRiffRecorderBay.h"
#include "riffs/song/DRiffSwitcher.h"

namespace marrowfen {

namespace {

void SetSuspended(std::initializer_list<DBay*> bays, bool suspended)
{
    for (DBay* bay : bays)
        if (bay)
            suspended ? bay->Suspend() : bay->Resume();
}

void SuspendDriver(DDriverBay* driver, bool suspended)
{
    if (driver)
        SetSuspended({driver, driver->InputBay()}, suspended);
}

} // namespace

DRender::DRender(DAudioGraph& graph, const std::string& path, Placement placement) : mGraph(graph), mPath(path)
{
    if (placement == Placement::WhenComplete)
        mReplacement = std::make_unique<DReplacementFile>(path);
    mStream = DFileStream::CreateOrReplace(mReplacement ? mReplacement->Path() : path, StreamMode::Write);
}

DRender::~DRender()
{
    try {
        RestoreStudio();
    } catch (...) {
        DException::Report(DException::FromCurrent());
    }
}

DStream* DRender::Stream() const
{
    return mStream.get();
}

float DRender::SampleRate() const
{
    return mGraph.Driver() ? mGraph.Driver()->SampleRate() : kEngineSampleRate;
}

void DRender::PlayDrumsOf(DRiffBay& riff)
{
    mDrumsRiff = &riff;
    // The limit is one pass of the riff in samples; a LimitTo called after this replaces it.
    LimitTo(riff.GetTransport()->LengthInSamples());
}

void DRender::Start()
{
    // Saved before audio stops and before the render moves through the song.
    mSavedPlace = Place{mGraph.switcher->GetCurrentRiff(), mGraph.switcher->GetSongTransport()->GetSamplePosition()};
    mGraph.looper->StopAudio();
    // Set ahead of the changes below, so that if one of them throws, the destructor still restores
    // the studio.
    mStarted = true;
    if (mSkipsMastering)
        BypassMastering();
    if (mDrumsRiff)
        IsolateDrums(true);
    DivertOutput();

    // Echoes of what was played last must not ring into the file.
    mGraph.looper->ResetTree();
    mGraph.looper->GetEngineLoop().SetDrivenExternally(true);
    mGraph.waveOut->Run();
}

void DRender::DivertOutput()
{
    SuspendDriver(mGraph.Driver(), true);
    DAudioFileDriverBay& waveOut = *mGraph.waveOut;
    waveOut.SetAudioFile(mFile.get());
    waveOut.SetFrameLimit(mFrameLimit);
    waveOut.SetTransport(mGraph.switcher->GetSongTransport());
    waveOut.Resume();
    mGraph.output->SetTargetBay(&waveOut);
}

void DRender::BypassMastering()
{
    // Both values must be read before they are overwritten. RestoreStudio takes an empty
    // mSavedMastering to mean that mastering was left alone.
    mSavedMastering = Mastering{mGraph.masterGain->GetValue(), mGraph.switcher->GetTailLength()};
    mGraph.switcher->SetTailLength(0);
    mGraph.limiter->SetBypass(true);
    mGraph.masterGain->SetValue(1.0f);
}

void DRender::IsolateDrums(bool on)
{
    DRiffSwitcher& switcher = *mGraph.switcher;
    const DRiffBay* songLayers = switcher.GetSongLayersRiff();
    SetSuspended({songLayers ? songLayers->GetRecorder() : nullptr, mDrumsRiff->GetRecorder(), mDrumsRiff->GetRexBay(),
                  mDrumsRiff->GetReWireBay()},
                 on);
    // The riff is added before the export playlist is switched on, and removed only after it is
    // switched off.
    if (on)
        switcher.AddExportRiff(mDrumsRiff);
    switcher.UseExportPlaylist(on);
    if (!on)
        switcher.RemoveExportRiff();
}

void DRender::RestoreStudio()
{
    if (!std::exchange(mStarted, false))
        return;
    mGraph.waveOut->Stop();
    mGraph.waveOut->Suspend();
    // The driver was given a plain pointer to mFile, so it must let go before mFile is destroyed.
    mGraph.waveOut->SetAudioFile(nullptr);
    // A render that was cut short has left the song playing.
    mGraph.switcher->StopTransports();

    if (mDrumsRiff)
        IsolateDrums(false);
    if (mSavedMastering) {
        mGraph.switcher->SetTailLength(mSavedMastering->tailLength);
        mGraph.limiter->SetBypass(false);
        mGraph.masterGain->SetValue(mSavedMastering->gain);
    }
    SuspendDriver(mGraph.Driver(), false);
    mGraph.output->SetTargetBay(mGraph.Driver());
    mGraph.switcher->PostSongPosition(mSavedPlace.songPosition);
    mGraph.switcher->PostSelectRiff(mSavedPlace.currentRiff);
}

void DRender::Complete()
{
    // The order counts. RestoreStudio takes the file away from the driver, the writer closes while
    // its stream is still there, and Commit comes once both are released. If Commit fails, the
    // studio is already restored.
    RestoreStudio();
    mFile->Close();
    mFile.reset();
    mStream.reset();
    if (mReplacement && !mReplacement->Commit())
        throw DException("The mix could not be written to " + mPath);
}

} // namespace marrowfen
