#pragma once

#include "foundation/DMessage.h"

#include <functional>
#include <memory>
#include <string>

namespace marrowfen {

class DAppSteps;
class DApplication;
class DLooper;
class DPublisher;
class DRendering;
class DSongbeamDialog;
class DWorkFolder;
struct DAudioGraph;
struct DSongOrigin;

/// Publishing the song with Songbeam, one publication at a time.
///
/// The command connects and signs in on the connection's loop, and the main thread only shows what comes back: a
/// server that is slow holds up neither the window nor the sound, and the command given again meanwhile cancels. A job
/// on the connection's loop then describes and packs the song; the mix is rendered and sent together. The studio is
/// not touched until the server has accepted the description. Main thread, unless noted.
class DSongbeam {
public:
    /// Posts the job that publishes the song with the request on the connection's loop.
    using PublishJob = std::function<void(DLooper& loop, const DMessagePtr& request)>;

    DSongbeam(DApplication& app, DAudioGraph& graph, DAppSteps& steps, DRendering& rendering, PublishJob publish);
    ~DSongbeam();

    bool IsPublishing() const { return mPublisher != nullptr; }
    /// Until the server has answered the connection or a sign-in.
    bool IsWaitingForServer() const { return mWaiting; }

    /// Connects, fetches the options and asks the user for the song's details, which `begun` hears of.
    void Start(std::function<void()> begun);
    /// Abandons what has not been sent, and deletes the publication's files.
    void Disconnect();

    /// Disconnects, and tells the user.
    void GiveUp(const char* logLine);
    void OnFailed();

    /// Whatever the step throws ends in kMsgPublishingFailed. Any thread.
    void RunStep(const std::function<void()>& step);
    /// Gives the options that the server accepted the song's description with. Throws DException. On the connection's
    /// loop, as are the next.
    DMessagePtr SendDescription(const DMessage& request, const DSongOrigin& origin);
    /// Packs the song's files, and has the mix rendered and sent. Throws DException.
    void SendSong(const DWorkFolder& song, const DMessagePtr& request, const DMessagePtr& choices);

private:
    /// Runs `ask` on the connection's loop, and then `answered` with its result here, unless the publication has
    /// been cancelled meanwhile.
    template <class Answer>
    void AskServer(std::function<Answer(DPublisher&)> ask, std::function<void(Answer)> answered);
    void OptionsFetched(const DMessagePtr& options, const std::function<void()>& begun);
    /// Posts the publishing job once the user has signed in; the options are then a request. Otherwise the
    /// publication is over. A refused sign-in asks again in the same dialog.
    void AskForSongDetails(const DMessagePtr& options, std::shared_ptr<DSongbeamDialog> dialog = nullptr);
    void StartMix(const DMessage& request, const DMessage& choices);
    void AwaitDelivery();

    DApplication& mApp;
    DAudioGraph& mGraph;
    DAppSteps& mSteps;
    DRendering& mRendering;
    const PublishJob mPublish;

    /// Exists from the command until the publication has ended.
    std::unique_ptr<DPublisher> mPublisher;
    bool mWaiting = false;
};

} // namespace marrowfen
