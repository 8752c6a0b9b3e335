// Rendering off line: what every render shares, and the song's mix-down.

#include "app/DPivaneApp.h"

#include "app/DBounce.h"
#include "audiofiles/DOggFile.h"
#include "audiofiles/DRawAudioFile.h"
#include "audiofiles/DWaveFile.h"
#include "effects/DLimiterBay.h"
#include "foundation/DebugLog.h"
#include "foundation/files/PathNames.h"
#include "riffs/song/DRiffSwitcher.h"
#include "windowing/dialogs/DFileDialog.h"
#include "windowing/dialogs/DMixDialog.h"

namespace marrowfen {

namespace {

constexpr char kKeyBounce[] = "bounce";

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

} // namespace

// Every render.

void DPivaneApp::StartRender(std::unique_ptr<DRender> render, const std::string& status, RenderSequel sequel)
{
    mSteps.SetBusy(true);
    PushStatus(status);
    mRender = std::move(render);
    mRenderSequel = std::move(sequel);
    try {
        mRender->Start();
    } catch (...) {
        DropRender();
        StartAudio();
        throw;
    }
}

void DPivaneApp::DropRender()
{
    mRender.reset();
    mRenderSequel = nullptr;
}

void DPivaneApp::OnRenderCancelled(const DMessagePtr&)
{
    DebugLog("PIVANEMIXCANCELLED\n");
    const auto status = ShowStatus("MIX CANCELLED");
    EndRender(/*complete=*/false);
}

void DPivaneApp::OnRenderFinished(const DMessagePtr&)
{
    DebugLog("PIVANEMIXCOMPLETE\n");
    if (!mRender)
        return;
    try {
        mRender->Complete();
    } catch (const DException& error) {
        DException::Log(error);
        EndRender(/*complete=*/false);
        return mSteps.ShowNotice("Error", error.Message());
    }
    EndRender(/*complete=*/true);
}

void DPivaneApp::EndRender(bool complete)
{
    if (!mRender)
        return;
    const RenderSequel sequel = std::move(mRenderSequel);
    DropRender();
    StartAudio();
    if (sequel)
        sequel(complete);
    else
        ReleaseAfterRender();
}

void DPivaneApp::ReleaseAfterRender()
{
    mSteps.SendToSelf(MakeMessage(kMsgClearStatus));
    mSteps.PostNotBusy("render");
}

// The mix-down.

void DPivaneApp::MixDownSong(const DMessagePtr&)
{
    DMixDialog dialog;
    dialog.ShowBlocking(GetMainWindow());
    if (dialog.Result() == DDialogResult::Help)
        OpenHelp("/Mix");

    if (dialog.Result() == DDialogResult::Yes) {
        WaitForTakes();
        if (dialog.Format() == DMixFormat::NewRiff ? MixToRiff() : MixToFile(dialog.Format()))
            return;
    }
    mSteps.PostNotBusy("MixDownSong");
}

bool DPivaneApp::MixToFile(DMixFormat format)
{
    if (format == DMixFormat::Wav16)
        mGraph.limiter->SetBypass(false);
    const MixFileKind kind = KindOf(format);
    const std::string path =
        ShowSaveDialog("Save Song", GetUserPath(kPrefMixPath), kind.pattern, kind.description, GetMainWindow());
    if (path.empty())
        return false;

    auto render = std::make_unique<DRender>(mGraph, path);
    kind.chooseWriter(*render);
    SetUserPath(kPrefMixPath, FolderOf(path));
    StartRender(std::move(render), "MIXING DOWN...");
    return true;
}

bool DPivaneApp::MixToRiff()
{
    SongSpan span{.tempo = mGraph.switcher->GetSongTempo()};
    mGraph.switcher->GetSongMeter(span.numerator, span.denominator, span.bars);
    if (!CheckCreatorAccount() || !CheckSongFitsRiff(span))
        return false;

    const auto bounce = std::make_shared<DBounce>(GetSongWorkFolder(), span);
    auto render = std::make_unique<DRender>(mGraph, bounce->TakePath(), DRender::Placement::InPlace);
    render->WriteAs<DRawAudioFile>(DRender::kChannels);
    render->LimitTo(span.Frames(render->SampleRate()));
    render->SkipMastering();
    StartRender(std::move(render), "MIXING DOWN...", [this, bounce](bool complete) {
        if (!complete)
            return ReleaseAfterRender();
        const DMessagePtr job = MakeMessage();
        job->SetObject(kKeyBounce, bounce);
        PostJob(&DPivaneApp::ImportMix, job);
    });
    return true;
}

bool DPivaneApp::CheckSongFitsRiff(const SongSpan& span)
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

void DPivaneApp::ImportMix(const DMessagePtr& message)
{
    const auto& bounce = *message->FindObject<std::shared_ptr<DBounce>>(kKeyBounce);
    PushStatus("SAVING MIX TO RIFF...");
    const std::string path = bounce->Pack();

    mImportingMix = true;
    const ScopeGuard done([this] { mImportingMix = false; });
    OpenRiff(MakeMessage(kMsgData, {{kKeyFileToImport, path}}));
    ReleaseAfterRender();
}

} // namespace marrowfen
