// Publishing the song with Songbeam, and the launch notice.
//
// The command signs in on the main thread; the job describes and packs the song on the connection's loop; the mix is
// then rendered and sent together. The studio is not touched until the server has accepted the description.

#include "app/DPivaneApp.h"

#include "app/DWorkFolder.h"
#include "app/Settings.h"
#include "app/publish/DPublisher.h"
#include "app/publish/LaunchNotice.h"
#include "audiofiles/DOggFile.h"
#include "collaboration/DRiffBridge.h"
#include "foundation/DebugLog.h"
#include "network/ServiceSettings.h"
#include "riffs/DRiffBay.h"
#include "screens/dialogs/DSongbeamDialog.h"
#include "windowing/WebPages.h"

namespace marrowfen {

namespace {

constexpr char kCannotConnect[] = "Cannot connect to server";

DSongOrigin OriginOf(const DSongState& song)
{
    DSongOrigin origin{.isFromMobileDevice = song.fromMobileDevice};
    if (const DRiffBridge* bridge = DRiffBridge::Connected())
        origin.sessionSong = bridge->SongName();
    return origin;
}

} // namespace

// The connection.

bool DPivaneApp::StartPublishingClient()
{
    StopPublishingClient();
    mSteps.SetBusy(true);
    DebugLog("SONGBEAMER START\n");
    mPublisher = std::make_unique<DPublisher>(this);
    AddChild(*mPublisher);
    mPublisher->AddObserver(this);
    mPublisher->Run();
    const Endpoint server = PublishingEndpoint();
    mPublisher->Connect(server.host, server.port);
    mSteps.SetBusy(false);
    return mPublisher->IsConnected();
}

void DPivaneApp::StopPublishingClient()
{
    if (mPublisher) {
        // Nothing that is still on its way is worth waiting for. This also frees a job that waits for a reply.
        mPublisher->Disconnect(false);
        mPublisher->StopAndJoin();
        mPublisher->Detach(false);
        mPublisher.reset();
        DebugLog("SONGBEAMER STOP\n");
    }
    mSteps.SetBusy(false);
}

void DPivaneApp::GiveUpPublishing(const char* logLine)
{
    DebugLog("%s\n", logLine);
    StopPublishingClient();
    mSteps.ShowNotice(kCannotConnect, "Cannot connect to the Songbeamer server. Please try again later.");
}

void DPivaneApp::OnPublishingFailed(const DMessagePtr&)
{
    ClearStatus();
    GiveUpPublishing("SONGBEAMER INTERNAL ERROR");
}

// The command.

void DPivaneApp::OnSongbeam(const DMessagePtr& message)
{
    // One publication at a time: the command may come again while a dialog of the first is up.
    if (mPublisher || mRender)
        return;
    mSteps.StopTransports();
    if (mSteps.SongLength() == 0) {
        DebugLog("APPLICATION: no song list\n");
        mSteps.ShowNotice("Nothing To Mix", "There are no Riffs in the Song.  Drag some Riffs up from the Riff List.");
        return TellTour(message);
    }
    if (!StartPublishingClient())
        return GiveUpPublishing("SONGBEAMER CANNOT CONNECT");

    mSteps.SetBusy(true);
    const DMessagePtr options = FetchPublishingOptions();
    if (!options)
        return GiveUpPublishing("SONGBEAMER RPC FAILED");

    mSteps.SetBusy(false);
    if (AskForSongDetails(options)) {
        mSteps.SetBusy(true);
        PostJob(*mPublisher, &DPivaneApp::RemotePublishSong, options);
    }
    TellTour(message);
}

DMessagePtr DPivaneApp::FetchPublishingOptions()
{
    // A server may give its options to a guest whom it has refused. One that is silent is not waited for twice.
    const Credentials guest = GuestAccount();
    if (mPublisher->SignIn(guest.userName, guest.password, GetProductName()) == DPublisher::LoginResult::Unanswered)
        return nullptr;
    return mPublisher->FetchOptions();
}

bool DPivaneApp::AskForSongDetails(const DMessagePtr& options)
{
    const std::string account = AccountName();
    ProposeAccount(*options, account);
    DSongbeamDialog dialog(options);
    while (true) {
        dialog.ShowBlocking(GetMainWindow());
        if (dialog.IsCancelled() || !mPublisher) {
            StopPublishingClient();
            return false;
        }
        switch (mPublisher->SignIn(account, dialog.Password(), GetProductName())) {
        case DPublisher::LoginResult::Accepted:
            AddSongDetails(*options, account, dialog.Details());
            return true;
        case DPublisher::LoginResult::Unanswered:
            mSteps.SendToSelf(MakeMessage(kMsgPublishingFailed));
            return false;
        case DPublisher::LoginResult::Refused:
            DebugLog("SONGBEAMER AUTH DENIED\n");
            mSteps.ShowNotice(kCannotConnect, "Songbeamer server authentication failed. Please try again.");
        }
    }
}

// The publication.

void DPivaneApp::RemotePublishSong(const DMessagePtr& request)
{
    RunPublishingStep([&] {
        const DMessagePtr choices = mPublisher->FetchOptions();
        if (!choices || !mPublisher->SendMetadata(MakeSongMetadata(*request, *choices, OriginOf(mSong))))
            throw DException("The publishing server did not take the song's description.");

        WaitForTakes();
        for (DRiffBay* riff : RiffsOfSong())
            WriteRiffFile(*riff, riff->GetFolder() + riff->Name() + kRiffMessageExtension);
        WriteSongFile();
        if (!mPublisher->PackSong(WorkFolder()))
            throw DException("The song could not be packed for publishing.");

        Post([this, request, choices] { RunPublishingStep([&] { StartPublishedMix(*request, *choices); }); });
    });
}

void DPivaneApp::RunPublishingStep(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception&) {
        DException::Log(DException::FromCurrent());
        mSteps.SendToSelf(MakeMessage(kMsgPublishingFailed));
    }
}

void DPivaneApp::StartPublishedMix(const DMessage& request, const DMessage& choices)
{
    if (!mPublisher)
        return;
    auto render = std::make_unique<DRender>(mGraph, mPublisher->MixPath(), DRender::Placement::InPlace);
    DOggFile& ogg = render->WriteAs<DOggFile>(DRender::kChannels, DOggFile::kLowQuality);
    for (const auto& [tag, value] : MakeVorbisComments(request, choices))
        ogg.AddComment(tag, value);

    mPublisher->StartUploads();
    StartRender(std::move(render), "MIXING DOWN...", [this](bool complete) {
        if (mPublisher)
            mPublisher->FinishMix(complete);
        AwaitDelivery();
    });
}

void DPivaneApp::AwaitDelivery()
{
    switch (mPublisher ? mPublisher->CheckDelivery() : DPublisher::Delivery::Failed) {
    case DPublisher::Delivery::UnderWay:
        DebugTrace("PIVANEMIXCOMPLETE IsSendingFiles WAITING");
        return mSteps.RetryOnNextTick(MakeFunctionMessage([this] { AwaitDelivery(); }));
    case DPublisher::Delivery::Delivered:
        StopPublishingClient();
        return ReleaseAfterRender();
    case DPublisher::Delivery::Failed:
        return mSteps.SendToSelf(MakeMessage(kMsgPublishingFailed));
    }
}

// The launch notice.

void DPivaneApp::RemoteLaunchNotice(const DMessagePtr& message)
{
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
    mSteps.SetBusy(false);
    if (mSteps.AskYesOrNo(notice->title, notice->text))
        OpenURLInBrowser(notice->address);
}

} // namespace marrowfen
