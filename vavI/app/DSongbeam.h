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
class DWorkFolder;
struct DAudioGraph;
struct DSongOrigin;

/// Publishing the song with Songbeam, one publication at a time.
///
/// The command signs in on the main thread; a job on the connection's loop describes and packs the song; the mix is
/// then rendered and sent together. The studio is not touched until the server has accepted the description. Main
/// thread, unless noted.
class DSongbeam {
public:
    /// Posts the job that publishes the song with the request on the connection's loop.
    using PublishJob = std::function<void(DLooper& loop, const DMessagePtr& request)>;

    DSongbeam(DApplication& app, DAudioGraph& graph, DAppSteps& steps, DRendering& rendering, PublishJob publish);
    ~DSongbeam();

    bool IsPublishing() const { return mPublisher != nullptr; }

    /// Whether it has connected. If not, the caller stops it.
    bool Connect();
    /// Abandons what has not been sent, and deletes the publication's files.
    void Disconnect();

    /// Once connected: asks the user for the song's details, and posts the publishing job. False when it has given up
    /// for want of a server.
    bool Begin();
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
    DMessagePtr FetchOptions();
    /// True once the user has signed in; the options are then a request. Otherwise the publication is over.
    bool AskForSongDetails(const DMessagePtr& options);
    void StartMix(const DMessage& request, const DMessage& choices);
    void AwaitDelivery();

    DApplication& mApp;
    DAudioGraph& mGraph;
    DAppSteps& mSteps;
    DRendering& mRendering;
    const PublishJob mPublish;

    /// Exists from the command until the publication has ended.
    std::unique_ptr<DPublisher> mPublisher;
};

} // namespace marrowfen
