/*
 * Publishes the song in steps that hop between two loops: calls that wait for the server run on
 * the publisher's loop, and their answers are posted back to the main thread. Start leads through
 * OptionsFetched and AskForSongDetails to the publishing job, whose SendDescription and SendSong
 * lead back here to StartMix and AwaitDelivery. mPublisher is both the connection and the sign
 * that a publication exists. Disconnect resets it, so steps that arrive later on the main thread
 * test it before they use it.
 */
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

// Defined here because the header only declares DPublisher, and deleting it through the unique_ptr
// needs the full type.
DSongbeam::~DSongbeam() = default;

// The connection.

void DSongbeam::Start(std::function<void()> begun)
{
    // An earlier publisher has to be stopped and joined before the assignment below destroys it.
    Disconnect();
    DebugLog("SONGBEAMER START\n");
    mPublisher = std::make_unique<DPublisher>(&mApp);
    mApp.AddChild(*mPublisher);
    mPublisher->AddObserver(&mApp);
    mPublisher->Run();
    mSteps.PushStatus("CONNECTING TO SONGBEAM...");
    // A server may give its options to a guest whom it has refused. One that is silent is not waited for twice.
    AskServer<DMessagePtr>(
        [product = mApp.GetProductName()](DPublisher& publisher) -> DMessagePtr {
            const Endpoint server = PublishingEndpoint();
            const Credentials guest = GuestAccount();
            // A sign-in is tried only after Connect has returned 0. A refused guest goes on to
            // FetchOptions; null stands for no connection or no answer.
            if (publisher.Connect(server.host, server.port) != 0 ||
                publisher.SignIn(guest.userName, guest.password, product) == DPublisher::LoginResult::Unanswered)
                return nullptr;
            return publisher.FetchOptions();
        },
        [this, begun = std::move(begun)](const DMessagePtr& options) { OptionsFetched(options, begun); });
}

// The raw pointer serves `ask` on the publisher's own loop, which Disconnect joins before the
// publisher is destroyed. Back on the main thread it is only compared, never followed.
template <class Answer>
void DSongbeam::AskServer(std::function<Answer(DPublisher&)> ask, std::function<void(Answer)> answered)
{
    mWaiting = true;
    DPublisher* publisher = mPublisher.get();
    publisher->Post([this, publisher, ask = std::move(ask), answered = std::move(answered)] {
        Answer answer = ask(*publisher);
        mApp.Post([this, publisher, answer = std::move(answer), answered] {
            // After a Disconnect mPublisher is null, so a late answer is dropped and leaves
            // mWaiting alone.
            if (mPublisher.get() != publisher)
                return;
            // Cleared before the call, since `answered` may ask the server again, as after a
            // refused sign-in, and that sets the flag anew.
            mWaiting = false;
            answered(answer);
        });
    });
}

void DSongbeam::Disconnect()
{
    if (mPublisher) {
        // Nothing that is still on its way is worth waiting for. This also frees a call that waits for a reply.
        mPublisher->Disconnect(false);
        // Once the loop has been joined, no job on it can still be using the publisher that is
        // reset below.
        mPublisher->StopAndJoin();
        mPublisher->Detach(false);
        mPublisher.reset();
        DebugLog("SONGBEAMER STOP\n");
    }
    // A pending answer will now be dropped together with the ClearStatus in its handler, so its
    // status text is removed here.
    if (std::exchange(mWaiting, false))
        mApp.ClearStatus();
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

void DSongbeam::OptionsFetched(const DMessagePtr& options, const std::function<void()>& begun)
{
    // AskServer has already reset mWaiting, so the Disconnect in GiveUp would leave the text
    // standing.
    mApp.ClearStatus();
    if (!options)
        return GiveUp("SONGBEAMER RPC FAILED");
    begun();
    AskForSongDetails(options);
}

void DSongbeam::AskForSongDetails(const DMessagePtr& options, std::shared_ptr<DSongbeamDialog> dialog)
{
    const std::string account = AccountName();
    if (!dialog) {
        ProposeAccount(*options, account);
        dialog = std::make_shared<DSongbeamDialog>(options);
    }
    dialog->ShowBlocking(mApp.GetMainWindow());
    // The publication may have been ended while the dialog was open, so mPublisher is tested again
    // before the server is asked.
    if (dialog->IsCancelled() || !mPublisher)
        return Disconnect();
    mSteps.PushStatus("SIGNING IN TO SONGBEAM...");
    AskServer<DPublisher::LoginResult>(
        [account, password = dialog->Password(), product = mApp.GetProductName()](DPublisher& publisher) {
            return publisher.SignIn(account, password, product);
        },
        [this, options, account, dialog](DPublisher::LoginResult result) {
            mApp.ClearStatus();
            switch (result) {
            case DPublisher::LoginResult::Accepted:
                // The details go into the options message itself, which is then handed on as the
                // request.
                AddSongDetails(*options, account, dialog->Details());
                mSteps.SetBusy(true);
                return mPublish(*mPublisher, options);
            case DPublisher::LoginResult::Unanswered:
                return mSteps.SendToSelf(MakeMessage(kMsgPublishingFailed));
            case DPublisher::LoginResult::Refused:
                DebugLog("SONGBEAMER AUTH DENIED\n");
                mSteps.ShowNotice(kCannotConnect, "Songbeamer server authentication failed. Please try again.");
                AskForSongDetails(options, dialog);
            }
        });
}

// The publication.

void DSongbeam::RunStep(const std::function<void()>& step)
{
    // A step may run on the publisher's loop, where Disconnect would make the thread join itself.
    // The failure is therefore sent as a message.
    try {
        step();
    } catch (const std::exception&) {
        DException::Log(DException::FromCurrent());
        mSteps.SendToSelf(MakeMessage(kMsgPublishingFailed));
    }
}

DMessagePtr DSongbeam::SendDescription(const DMessage& request, const DSongOrigin& origin)
{
    // The options that the dialog was built from were fetched under the guest account; these are
    // fetched after the user's sign-in.
    const DMessagePtr choices = mPublisher->FetchOptions();
    if (!choices || !mPublisher->SendMetadata(MakeSongMetadata(request, *choices, origin)))
        throw DException("The publishing server did not take the song's description.");
    return choices;
}

void DSongbeam::SendSong(const DWorkFolder& song, const DMessagePtr& request, const DMessagePtr& choices)
{
    if (!mPublisher->PackSong(song))
        throw DException("The song could not be packed for publishing.");
    // StartMix runs on the main thread after this job's own error handling has been left, so it
    // needs a RunStep of its own.
    mApp.Post([this, request, choices] { RunStep([&] { StartMix(*request, *choices); }); });
}

void DSongbeam::StartMix(const DMessage& request, const DMessage& choices)
{
    if (!mPublisher)
        return;
    auto render = std::make_unique<DRender>(mGraph, mPublisher->MixPath(), DRender::Placement::InPlace);
    DOggFile& ogg = render->WriteAs<DOggFile>(DRender::kChannels, DOggFile::kLowQuality);
    // The tags have to be in place before the render is handed over to mRendering below.
    for (const auto& [tag, value] : MakeVorbisComments(request, choices))
        ogg.AddComment(tag, value);

    mPublisher->StartUploads();
    mRendering.Start(std::move(render), "MIXING DOWN...", [this](bool complete) {
        if (mPublisher)
            mPublisher->FinishMix(complete);
        AwaitDelivery();
    });
}

// Checks once per tick and puts itself off to the next while files are under way, so the main
// thread is never held up. Without a publisher the delivery counts as failed.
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
