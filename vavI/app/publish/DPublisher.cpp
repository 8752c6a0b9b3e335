/*
 * Signs in to the publishing server, exchanges messages with it and uploads a song's archive and
 * mix. PackSong must have written the archive before StartUploads posts it. The mix is posted
 * while still growing, and FinishMix ends it and starts the time limit that CheckDelivery applies.
 */
#include "app/publish/DPublisher.h"

#include "app/DWorkFolder.h"
#include "foundation/DThread.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"
#include "foundation/files/ZipFiles.h"

namespace marrowfen {

namespace {

/// How long the uploads may go on after the mix has been rendered.
constexpr int64_t kUploadMicroseconds = 60'000'000;

} // namespace

DPublisher::DPublisher(DNode* application)
    : DNetworkLooper("songbeamer", application),
      mMixPath(NewTemporaryPath() + ".ogg"),
      mArchivePath(NewTemporaryPath() + ".fgm")
{
    SetRootPath(FolderOf(mMixPath));
}

DPublisher::~DPublisher()
{
    // The looper must have stopped before the files it may be sending are deleted.
    Disconnect(false);
    StopAndJoin();
    DPath::Delete(mMixPath);
    DPath::Delete(mArchivePath);
}

DPublisher::LoginResult DPublisher::SignIn(const std::string& userName, const std::string& password,
                                           const std::string& clientName)
{
    if (Login(userName, password, clientName))
        return LoginResult::Accepted;
    // A failed login is a refusal only if the server did reply.
    return IsAnswer(LoginReply()) ? LoginResult::Refused : LoginResult::Unanswered;
}

// Null stands both for no answer and for an answer that reports an error, so callers cannot tell
// the two apart.
DMessagePtr DPublisher::Ask(const std::string& procedure, const DMessagePtr& request)
{
    const DMessagePtr reply = CallRemote(procedure, request);
    return IsAnswer(reply) && reply->StringOr(kKeyCallStatus) != kStatusError ? reply : nullptr;
}

DMessagePtr DPublisher::FetchOptions()
{
    return Ask("songbeam_msg", MakeMessage(kMsgRemoteCall));
}

bool DPublisher::SendMetadata(const DMessagePtr& metadata)
{
    return Ask("file_meta", metadata) != nullptr;
}

bool DPublisher::PackSong(const DWorkFolder& song)
{
    std::vector<std::string> files;
    ListFilesRecursive(song.Path() + "*" + kRiffMessageExtension, files);
    files.push_back(song.SongFile());
    return ZipFileList(files, song.Path(), mArchivePath);
}

void DPublisher::StartUploads()
{
    const DMessagePtr header = MakeMessage(kMsgRemoteCall);
    PostFile(mArchivePath, header);
    PostGrowingFile(mMixPath, header);
}

void DPublisher::FinishMix(bool complete)
{
    // By name: a short song is rendered before the archive has gone.
    FinishFile(mMixPath, complete);
    mUploadDeadline = Microseconds() + kUploadMicroseconds;
}

// The deadline matters only while files are still being sent: uploads that ended late but were
// confirmed count as delivered. Before FinishMix the deadline is 0, so a running upload would be
// reported as failed.
DPublisher::Delivery DPublisher::CheckDelivery() const
{
    if (IsSendingFiles())
        return IsConnected() && Microseconds() < mUploadDeadline ? Delivery::UnderWay : Delivery::Failed;
    return HasDeliveredAllFiles() ? Delivery::Delivered : Delivery::Failed;
}

} // namespace marrowfen
