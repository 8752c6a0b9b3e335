// Exporting riffs as WAV files. Each render of drums ends a job, and the end of the render posts the next.

#include "app/DPivaneApp.h"

#include "app/DWaveExport.h"
#include "audiofiles/DAcidizedWaveFile.h"
#include "foundation/files/PathNames.h"
#include "riffs/DRiffBay.h"
#include "riffs/song/DRiffSwitcher.h"
#include "windowing/dialogs/DFileDialog.h"

namespace marrowfen {

namespace {

constexpr char kKeyExportRun[] = "export";
// Tempo is held in thousandths of a beat per minute. The integer division in LoopTagsOf drops the
// fraction, so 120500 is tagged as 120.
constexpr int64_t kTempoUnitsPerBeat = 1000;

LoopTags LoopTagsOf(const DTransportNode& transport)
{
    const int64_t wholeBeatsPerMinute = transport.GetTempo() / kTempoUnitsPerBeat;
    return {.tempo = static_cast<float>(wholeBeatsPerMinute), .beats = static_cast<int32_t>(transport.LengthInBeats())};
}

// A null riff is one that has gone. The song layers need something recorded, while an ordinary
// riff always passes, even with nothing recorded.
bool HasAnythingToExport(const DRiffBay* riff)
{
    return riff && (!riff->IsSongLayersRiff() || riff->GetRecordedLength() > 0);
}

} // namespace

/// How far an export has got. It travels with its jobs, so one that fails leaves nothing behind for the next.
struct DPivaneApp::ExportRun {
    DWaveExport files;
    // References rather than pointers, because a riff may be deleted while another's drums render;
    // it is then skipped.
    std::vector<DNodeRef> riffs = {};
    // The next riff to export, already moved past the one whose drums are rendering.
    size_t index = 0;
};

bool DPivaneApp::ExportCurrentRiffToWAV()
{
    return ExportToWAV("Export Current Riff", {mGraph.switcher->GetCurrentRiff()});
}

bool DPivaneApp::ExportAllRiffsToWAV()
{
    std::vector<DRiffBay*> riffs = mGraph.switcher->GetRiffs();
    riffs.insert(riffs.begin(), mGraph.switcher->GetSongLayersRiff());
    return ExportToWAV("Export All Riffs", riffs);
}

bool DPivaneApp::ExportToWAV(const std::string& title, const std::vector<DRiffBay*>& riffs)
{
    std::vector<DNodeRef> references(riffs.begin(), riffs.end());
    const std::string path =
        ShowSaveDialog(title, GetUserPath(kPrefExportPath), "", "New Export Folder", GetMainWindow());
    // Cancelling the dialog answers false, as no render will follow to release the window.
    if (path.empty())
        return false;
    SetUserPath(kPrefExportPath, FolderOf(path));
    return ExportRiffByIndex({DWaveExport(path, mSong.path.Get(), mUseFloat), std::move(references)});
}

// Exports riffs until one needs its drums rendered, and answers true when that render has started.
// Of three riffs where only the second has drums, the first call writes the layers of two and
// starts a render with index at 2; the job posted at its end resumes with the third.
bool DPivaneApp::ExportRiffByIndex(ExportRun run)
{
    while (run.index < run.riffs.size()) {
        auto* riff = run.riffs[run.index++].Get<DRiffBay>();
        if (!HasAnythingToExport(riff))
            continue;
        try {
            run.files.ExportLayers(*riff);
        } catch (const DWaveExport::FolderError& error) {
            // The remaining riffs are given up too, but files already written stay.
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

void DPivaneApp::RenderDrums(DRiffBay& riff, const ExportRun& run)
{
    auto render = std::make_unique<DRender>(mGraph, run.files.DrumsFileOf(riff));
    render->WriteAs<DAcidizedWaveFile>(run.files.UsesFloat() ? DWaveFile::kFloat32 : DWaveFile::kInt16,
                                       DRender::kChannels, LoopTagsOf(*riff.GetTransport()));
    render->PlayDrumsOf(riff);

    const DMessagePtr job = MakeMessage();
    // The job holds its own copy of the run, since the caller's is gone by the time the render
    // ends.
    job->SetObject(kKeyExportRun, run);
    StartRender(std::move(render), "EXPORTING DRUMS...", [this, job](bool complete) {
        // The next step is posted rather than called, so that it runs as a job; an incomplete
        // render ends the whole export.
        if (complete)
            PostJob(&DPivaneApp::ContinueExport, job);
        else
            ReleaseAfterRender();
    });
}

void DPivaneApp::ContinueExport(const DMessagePtr& message)
{
    if (!ExportRiffByIndex(*message->FindObject<ExportRun>(kKeyExportRun)))
        ReleaseAfterRender();
}

} // namespace marrowfen
