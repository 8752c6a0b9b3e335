/*
 * Runs the studio's renders: mix-downs to a file or into a new riff, and exports of riffs with
 * their drums. Each command prepares a DRender and hands it to Start, with a sequel if more work
 * follows. When the finished or cancelled message comes, End drops the render, starts audio again
 * and calls the sequel, or else clears the busy state. An export posts its next step from the
 * sequel, so it is a chain of renders and not one loop.
 */
#include "app/DRendering.h"

#include "app/AppMessages.h"
#include "app/DAppSteps.h"
#include "app/DAudioGraph.h"
#include "app/DBounce.h"
#include "app/DJobs.h"
#include "app/DUserPaths.h"
#include "audiofiles/DAcidizedWaveFile.h"
#include "audiofiles/DOggFile.h"
#include "audiofiles/DRawAudioFile.h"
#include "audiofiles/DWaveFile.h"
#include "backing/BackingMessages.h"
#include "effects/DLimiterBay.h"
#include "foundation/DebugLog.h"
#include "foundation/ScopeGuard.h"
#include "foundation/files/PathNames.h"
#include "riffs/DRiffBay.h"
#include "riffs/song/DRiffSwitcher.h"
#include "windowing/DApplication.h"
#include "windowing/dialogs/DFileDialog.h"
#include "windowing/dialogs/DMixDialog.h"

namespace marrowfen {

namespace {

constexpr int64_t kTempoUnitsPerBeat = 1000;

struct MixFileKind {
    const char* pattern;
    const char* description;
    void (*chooseWriter)(DRender&);
};

MixFileKind KindOf(DMixFormat format)
{
    switch (format) {
    case DMixFormat::WavFloat:
        return {"*.wav", "Wave File", [](DRender& r) { r.WriteAs<DWaveFile>(DWaveFile::kFloat32, r.kChannels); }};
    case DMixFormat::OggHighQuality:
        return {"*.ogg", "High Quality Ogg File",
                [](DRender& r) { r.WriteAs<DOggFile>(r.kChannels, DOggFile::kHighQuality); }};
    case DMixFormat::OggLowQuality:
        return {"*.ogg", "Low Quality Ogg File",
                [](DRender& r) { r.WriteAs<DOggFile>(r.kChannels, DOggFile::kLowQuality); }};
    default:
        return {"*.wav", "Wave File", [](DRender& r) { r.WriteAs<DWaveFile>(DWaveFile::kInt16, r.kChannels); }};
    }
}

LoopTags LoopTagsOf(const DTransportNode& transport)
{
    // Tempo is in thousandths of a beat per minute, and integer division drops the fraction before
    // the conversion to float: 120500 gives a tag of 120.0.
    const int64_t wholeBeatsPerMinute = transport.GetTempo() / kTempoUnitsPerBeat;
    return {.tempo = static_cast<float>(wholeBeatsPerMinute), .beats = static_cast<int32_t>(transport.LengthInBeats())};
}

bool HasAnythingToExport(const DRiffBay* riff)
{
    // An ordinary riff counts even when nothing was recorded in it; the song layers riff counts
    // only once it has some recorded length.
    return riff && (!riff->IsSongLayersRiff() || riff->GetRecordedLength() > 0);
}

} // namespace

DRendering::DRendering(DApplication& app, DAudioGraph& graph, DAppSteps& steps, DJobs& jobs, DUserPaths& paths,
                       Host host)
    : mApp(app), mGraph(graph), mSteps(steps), mJobs(jobs), mPaths(paths), mHost(std::move(host))
{
}

DRendering::~DRendering() = default;

// Every render.

void DRendering::Start(std::unique_ptr<DRender> render, const std::string& status, Sequel sequel)
{
    mSteps.SetBusy(true);
    mApp.PushStatus(status);
    mRender = std::move(render);
    mSequel = std::move(sequel);
    try {
        mRender->Start();
    } catch (...) {
        // Dropping the render restores what its Start had changed, so audio may start only after
        // it. The sequel is discarded uncalled, and the caller gets the exception instead.
        Drop();
        mHost.startAudio();
        throw;
    }
}

void DRendering::Drop()
{
    mRender.reset();
    mSequel = nullptr;
}

void DRendering::OnCancelled()
{
    DebugLog("PIVANEMIXCANCELLED\n");
    mApp.PushStatus("MIX CANCELLED");
    const ScopeGuard status([this] { mApp.PopStatus(); });
    End(/*complete=*/false);
}

void DRendering::OnFinished()
{
    DebugLog("PIVANEMIXCOMPLETE\n");
    if (!mRender)
        return;
    try {
        mRender->Complete();
    } catch (const DException& error) {
        DException::Log(error);
        // End comes before the notice, so audio has been started and the sequel told of the
        // failure by then.
        End(/*complete=*/false);
        return mSteps.ShowNotice("Error", error.Message());
    }
    End(/*complete=*/true);
}

void DRendering::End(bool complete)
{
    if (!mRender)
        return;
    // Moved out first, because Drop clears mSequel. When the sequel runs, the render is gone and
    // both members are free, so it may lead to another render.
    const Sequel sequel = std::move(mSequel);
    Drop();
    mHost.startAudio();
    // A sequel takes over the duty to release, so each of its paths must lead to
    // ReleaseAfterRender or to another render.
    if (sequel)
        sequel(complete);
    else
        ReleaseAfterRender();
}

void DRendering::ReleaseAfterRender()
{
    mSteps.SendToSelf(MakeMessage(kMsgClearStatus));
    mSteps.PostNotBusy("render");
}

// The mix-down.

bool DRendering::MixToFile(DMixFormat format)
{
    // Integer samples cannot hold peaks above full scale, so the limiter must be on for this
    // format.
    if (format == DMixFormat::Wav16)
        mGraph.limiter->SetBypass(false);
    const MixFileKind kind = KindOf(format);
    const std::string path =
        ShowSaveDialog("Save Song", mPaths.Get(kPrefMixPath), kind.pattern, kind.description, mApp.GetMainWindow());
    if (path.empty())
        return false;

    auto render = std::make_unique<DRender>(mGraph, path);
    kind.chooseWriter(*render);
    mPaths.Set(kPrefMixPath, FolderOf(path));
    Start(std::move(render), "MIXING DOWN...");
    return true;
}

bool DRendering::MixToRiff(const std::string& songWorkFolder)
{
    SongSpan span{.tempo = mGraph.switcher->GetSongTempo()};
    mGraph.switcher->GetSongMeter(span.numerator, span.denominator, span.bars);
    if (!CheckSongFitsRiff(span))
        return false;

    // Shared by the sequel and the job it posts, which keeps the bounce alive until the mix has
    // been packed.
    const auto bounce = std::make_shared<DBounce>(songWorkFolder, span);
    auto render = std::make_unique<DRender>(mGraph, bounce->TakePath(), DRender::Placement::InPlace);
    render->WriteAs<DRawAudioFile>(DRender::kChannels);
    render->LimitTo(span.Frames(render->SampleRate()));
    render->SkipMastering();
    Start(std::move(render), "MIXING DOWN...", [this, bounce](bool complete) {
        if (!complete)
            return ReleaseAfterRender();
        mJobs.Post([this, bounce] {
            mApp.PushStatus("SAVING MIX TO RIFF...");
            ImportMix(bounce->Pack());
        });
    });
    return true;
}

// Shows the first reason that applies, so the user gets a single notice. A song of exactly the
// maximum number of bars still fits; one with zero bars or a tempo of zero does not.
bool DRendering::CheckSongFitsRiff(const SongSpan& span)
{
    if (mGraph.switcher->HasTempoChanges())
        mSteps.ShowNotice("Time Change Detected", "One or more of your Riffs has a different tempo. \n"
                                                  "Mix-to-Riff only supports single tempo songs.");
    else if (span.bars > mGraph.switcher->GetLoopTransport()->GetMaxLength())
        mSteps.ShowNotice("Song Too Long", "This song is longer than the maximum number of bars for a Riff.\n"
                                           "Please shorten your song and try again.");
    else if (span.bars <= 0 || span.tempo <= 0)
        mSteps.ShowNotice("Song Is Empty", "There is nothing to mix yet. Drag a riff into the song and try again.");
    else
        return true;
    return false;
}

void DRendering::ImportMix(const std::string& riffFile)
{
    mImportingMix = true;
    const ScopeGuard done([this] { mImportingMix = false; });
    mHost.importRiffs(riffFile);
    ReleaseAfterRender();
}

// Exports. Each render of drums ends a job, and the end of the render posts the next.

bool DRendering::ExportRiffs(const std::string& title, const std::vector<DRiffBay*>& riffs, const std::string& songPath,
                             bool useFloat)
{
    // Held as references because the run stretches over several renders; an entry that no longer
    // yields a riff is skipped.
    std::vector<DNodeRef> references(riffs.begin(), riffs.end());
    const std::string path =
        ShowSaveDialog(title, mPaths.Get(kPrefExportPath), "", "New Export Folder", mApp.GetMainWindow());
    if (path.empty())
        return false;
    mPaths.Set(kPrefExportPath, FolderOf(path));
    return ExportRiffByIndex({DWaveExport(path, songPath, useFloat), std::move(references)});
}

// True means that a drum render has begun and its sequel carries the run on; false means that the
// run is over, at its end or by a failure. Take riffs A without drums, B with drums, then C: the
// first call writes the layers of A and B and renders B's drums, and the run it passes on starts
// at C.
bool DRendering::ExportRiffByIndex(ExportRun run)
{
    while (run.index < run.riffs.size()) {
        // The index advances before the riff is handled, so the copy that RenderDrums keeps
        // already points past it.
        auto* riff = run.riffs[run.index++].Get<DRiffBay>();
        if (!HasAnythingToExport(riff))
            continue;
        try {
            run.files.ExportLayers(*riff);
        } catch (const DWaveExport::FolderError& error) {
            mSteps.ShowNotice("Export Riff Failed", error.Message());
            return false;
        }
        if (HasDrumsToExport(*riff)) {
            RenderDrums(*riff, run);
            return true;
        }
    }
    return false;
}

void DRendering::RenderDrums(DRiffBay& riff, const ExportRun& run)
{
    auto render = std::make_unique<DRender>(mGraph, run.files.DrumsFileOf(riff));
    render->WriteAs<DAcidizedWaveFile>(run.files.UsesFloat() ? DWaveFile::kFloat32 : DWaveFile::kInt16,
                                       DRender::kChannels, LoopTagsOf(*riff.GetTransport()));
    render->PlayDrumsOf(riff);

    // The run is captured by copy, since the caller's own is gone when the render ends.
    Start(std::move(render), "EXPORTING DRUMS...", [this, run](bool complete) {
        if (!complete)
            return ReleaseAfterRender();
        mJobs.Post([this, run] {
            if (!mHost.exportStep(run))
                ReleaseAfterRender();
        });
    });
}

} // namespace marrowfen
