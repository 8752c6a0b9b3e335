#pragma once

#include "app/DRender.h"
#include "app/DWaveExport.h"
#include "foundation/DNodeRef.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace marrowfen {

class DAppSteps;
class DApplication;
class DJobs;
class DRiffBay;
class DUserPaths;
struct DAudioGraph;
struct SongSpan;
enum class DMixFormat;

/// The renders of the song off line, one at a time: the mix-down to a file or to a riff, the drums of an export, and
/// the mix that is published.
///
/// A render is started by a job, as its last step; from then on it is the main thread's. The window stays busy and the
/// status shown until it has ended, audio has started again and its sequel has run.
class DRendering {
public:
    /// How far an export of riffs has got. It travels with its jobs, so one that fails leaves nothing behind for the
    /// next.
    struct ExportRun {
        DWaveExport files;
        std::vector<DNodeRef> riffs = {};
        size_t index = 0;
    };

    /// What a render asks of the rest of the application.
    struct Host {
        std::function<void()> startAudio;
        /// Adds the riffs of a riff file to the song, as an import does. From a job.
        std::function<void(const std::string& path)> importRiffs;
        /// Exports from the run's index on; true when the export goes on with a render. From a job.
        std::function<bool(ExportRun run)> exportStep;
    };

    /// Runs on the main thread once a render has ended, its file is closed and audio runs again. It is told whether the
    /// file is complete, and must see to ReleaseAfterRender.
    using Sequel = std::function<void(bool complete)>;

    DRendering(DApplication& app, DAudioGraph& graph, DAppSteps& steps, DJobs& jobs, DUserPaths& paths, Host host);
    ~DRendering();

    bool IsRendering() const { return mRender != nullptr; }
    /// While the riff of a mix-down is imported, in the job that imports it.
    bool IsImportingMix() const { return mImportingMix; }

    /// From a job, as its last step.
    void Start(std::unique_ptr<DRender> render, const std::string& status, Sequel sequel = nullptr);
    void OnCancelled();
    void OnFinished();
    /// Abandons the render, if one runs, without its sequel.
    void Drop();
    /// Clears the status line and frees the window.
    void ReleaseAfterRender();

    /// These two answer whether they have started a render. From a job.
    bool MixToFile(DMixFormat format);
    bool MixToRiff(const std::string& songWorkFolder);

    /// Asks for the folder, and exports the riffs into it. True when the export goes on with a render. From a job.
    bool ExportRiffs(const std::string& title, const std::vector<DRiffBay*>& riffs, const std::string& songPath,
                     bool useFloat);
    /// Exports from the run's index on, up to the first riff whose drums must be rendered.
    bool ExportRiffByIndex(ExportRun run);

private:
    void End(bool complete);
    bool CheckSongFitsRiff(const SongSpan& span);
    void ImportMix(const std::string& riffFile);
    void RenderDrums(DRiffBay& riff, const ExportRun& run);

    DApplication& mApp;
    DAudioGraph& mGraph;
    DAppSteps& mSteps;
    DJobs& mJobs;
    DUserPaths& mPaths;
    const Host mHost;

    /// Set by the job that starts a render, and the main thread's from then on.
    std::unique_ptr<DRender> mRender;
    Sequel mSequel;
    bool mImportingMix = false;
};

} // namespace marrowfen
