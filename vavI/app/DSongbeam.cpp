#include "app/DSongbeam.h"

#include "app/AppMessages.h"
#include "app/DAppSteps.h"
#include "app/DRendering.h"
#include "app/publish/DPublisher.h"
#include "audiofiles/DOggFile.h"
#include "foundation/DebugLog.h"
#include "foundation/UserAccount.h"
#include "network/ServiceSettings.h"
#include "screens/dialogs/DSongbeamDialog.h"
#include "windowing/DApplication.h"

namespace marrowfen {

namespace {

constexpr char kCannotConnect[] = "Cannot connect to server";

} // namespace

DSongbeam::DSongbeam(DApplication& app, DAudioGraph& graph, DAppSteps& steps, DRendering& rendering, PublishJob publish)
    : mApp(app), mGraph(graph), mSteps(steps), mRendering(rendering), mPublish(std::move(publish))
{
}

DSongbeam::~DSongbeam() = default;

// The connection.

bool DSongbeam::Connect()
{
    Disconnect();
    mSteps.SetBusy(true);
    DebugLog("SONGBEAMER START\n");
    mPublisher = std::make_unique<DPublisher>(&mApp);
    mApp.AddChild(*mPublisher);
    mPublisher->AddObserver(&mApp);
    mPublisher->Run();
    const Endpoint server = PublishingEndpoint();
    mPublisher->Connect(server.host, server.port);
    mSteps.SetBusy(false);
    return mPublisher->IsConnected();
}

void DSongbeam::Disconnect()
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

void DSongbeam::GiveUp(const char* logLine)
{
    DebugLog("%s\n", logLine);
    Disconnect();
    mSteps.ShowNotice(kCannotConnect, "Cannot connect to the Songbeamer server. Please try again later.");
}

void DSongbeam::OnFailed()
{
    mApp.ClearStatus();
    GiveUp("SONGBEAMER INTERNAL ERROR");
}

// The command.

bool DSongbeam::Begin()
{
    mSteps.SetBusy(true);
    const DMessagePtr options = FetchOptions();
    if (!options) {
        GiveUp("SONGBEAMER RPC FAILED");
        return false;
    }

    mSteps.SetBusy(false);
    if (AskForSongDetails(options)) {
        mSteps.SetBusy(true);
        mPublish(*mPublisher, options);
    }
    return true;
}

DMessagePtr DSongbeam::FetchOptions()
{
    // A server may give its options to a guest whom it has refused. One that is silent is not waited for twice.
    const Credentials guest = GuestAccount();
    if (mPublisher->SignIn(guest.userName, guest.password, mApp.GetProductName()) ==
        DPublisher::LoginResult::Unanswered)
        return nullptr;
    return mPublisher->FetchOptions();
}

bool DSongbeam::AskForSongDetails(const DMessagePtr& options)
{
    const std::string account = AccountName();
    ProposeAccount(*options, account);
    DSongbeamDialog dialog(options);
    while (true) {
        dialog.ShowBlocking(mApp.GetMainWindow());
        if (dialog.IsCancelled() || !mPublisher) {
            Disconnect();
            return false;
        }
        switch (mPublisher->SignIn(account, dialog.Password(), mApp.GetProductName())) {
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

void DSongbeam::RunStep(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception&) {
        DException::Log(DException::FromCurrent());
        mSteps.SendToSelf(MakeMessage(kMsgPublishingFailed));
    }
}

DMessagePtr DSongbeam::SendDescription(const DMessage& request, const DSongOrigin& origin)
{
    const DMessagePtr choices = mPublisher->FetchOptions();
    if (!choices || !mPublisher->SendMetadata(MakeSongMetadata(request, *choices, origin)))
        throw DException("The publishing server did not take the song's description.");
    return choices;
}

void DSongbeam::SendSong(const DWorkFolder& song, const DMessagePtr& request, const DMessagePtr& choices)
{
    if (!mPublisher->PackSong(song))
        throw DException("The song could not be packed for publishing.");
    mApp.Post([this, request, choices] { RunStep([&] { StartMix(*request, *choices); }); });
}

void DSongbeam::StartMix(const DMessage& request, const DMessage& choices)
{
    if (!mPublisher)
        return;
    auto render = std::make_unique<DRender>(mGraph, mPublisher->MixPath(), DRender::Placement::InPlace);
    DOggFile& ogg = render->WriteAs<DOggFile>(DRender::kChannels, DOggFile::kLowQuality);
    for (const auto& [tag, value] : MakeVorbisComments(request, choices))
        ogg.AddComment(tag, value);

    mPublisher->StartUploads();
    mRendering.Start(std::move(render), "MIXING DOWN...", [this](bool complete) {
        if (mPublisher)
            mPublisher->FinishMix(complete);
        AwaitDelivery();
    });
}

void DSongbeam::AwaitDelivery()
{
    switch (mPublisher ? mPublisher->CheckDelivery() : DPublisher::Delivery::Failed) {
    case DPublisher::Delivery::UnderWay:
        DebugTrace("PIVANEMIXCOMPLETE IsSendingFiles WAITING");
        return mSteps.RetryOnNextTick(MakeFunctionMessage([this] { AwaitDelivery(); }));
    case DPublisher::Delivery::Delivered:
        Disconnect();
        return mRendering.ReleaseAfterRender();
    case DPublisher::Delivery::Failed:
        return mSteps.SendToSelf(MakeMessage(kMsgPublishingFailed));
    }
}

} // namespace marrowfen
