/*
 * Sends queued files over a DConnection from one thread, each as a header, data pieces and an end
 * message. Run takes the first upload, SendFile sends it while it may still be growing, and the
 * upload leaves the queue only when that is over. Other threads steer it through the state kept in
 * the queue, which Finish and FinishCurrentOnly change and SendFile reads anew on each round. The
 * mutex is not held while a file is read and sent.
 */
#include "network/transport/DFileSender.h"

#include "foundation/DException.h"
#include "foundation/files/DFileStream.h"
#include "network/NetworkMessages.h"
#include "network/transport/DConnection.h"

#include <cerrno>

namespace marrowfen {

namespace {

constexpr int64_t kPieceSize = 64 * 1024;
constexpr int64_t kGrowthPollMilliseconds = 20;

} // namespace

DFileSender::DFileSender(DConnection& connection, std::function<void(const std::string&)> uploaded)
    : mConnection(connection), mUploaded(std::move(uploaded)), mThread("FileThread", [this] { Run(); })
{
}

DFileSender::~DFileSender()
{
    const std::lock_guard guard(mMutex);
    // Run looks at this only between files. A file under way ends early because Drain and Call
    // give up on a closed connection.
    mStopping = true;
    mChanged.notify_all();
}

void DFileSender::Post(Upload upload)
{
    const std::lock_guard guard(mMutex);
    mQueue.push_back(std::move(upload));
    ++mUndelivered;
    mChanged.notify_all();
}

void DFileSender::Finish(const std::string& path, bool complete)
{
    const std::lock_guard guard(mMutex);
    // Nobody needs waking: SendFile looks at the state again every 20 milliseconds.
    for (Upload& upload : mQueue)
        if (upload.path == path && upload.state == State::Growing)
            upload.state = complete ? State::Whole : State::Abandoned;
}

void DFileSender::FinishCurrentOnly()
{
    std::unique_lock lock(mMutex);
    if (mQueue.empty())
        return;
    // The first stays, since the thread is working on it. The dropped ones still count in
    // mUndelivered, so HasDeliveredAll stays false.
    mQueue.resize(1);
    if (mQueue.front().state == State::Growing)
        mQueue.front().state = State::Abandoned;
    mChanged.wait(lock, [this] { return mQueue.empty(); });
}

bool DFileSender::IsSending() const
{
    const std::lock_guard guard(mMutex);
    return !mQueue.empty();
}

bool DFileSender::HasDeliveredAll() const
{
    const std::lock_guard guard(mMutex);
    return mUndelivered == 0;
}

std::string DFileSender::CurrentPath() const
{
    const std::lock_guard guard(mMutex);
    return mQueue.empty() ? std::string() : mQueue.front().path;
}

DFileSender::State DFileSender::CurrentState() const
{
    const std::lock_guard guard(mMutex);
    // The queue must not be empty. SendFile can rely on that, as only Run removes the first
    // upload, after SendFile is done.
    return mQueue.front().state;
}

void DFileSender::Run()
{
    std::unique_lock lock(mMutex);
    while (true) {
        mChanged.wait(lock, [this] { return mStopping || !mQueue.empty(); });
        if (mStopping)
            return;
        const Upload upload = mQueue.front();
        lock.unlock();

        bool delivered = false;
        try {
            delivered = SendFile(upload);
        } catch (const DException& error) {
            DException::Log(error);
            mConnection.Fail(error.Code());
        }

        lock.lock();
        // Counts down by 1 or 0: of three files with one abandoned, 1 stays undelivered.
        mUndelivered -= delivered;
        mQueue.pop_front();
        mChanged.notify_all();
        if (delivered) {
            // The callback runs without the mutex, so it may call Post or IsSending.
            lock.unlock();
            mUploaded(upload.path);
            lock.lock();
        }
    }
}

bool DFileSender::SendFile(const Upload& upload)
{
    const auto file = DFileStream::Open(upload.path, StreamMode::Read);
    mConnection.Send(*upload.header);

    // The state is read before the data, so that the last bytes of a file that has just been finished go too.
    State state;
    while ((state = CurrentState()) != State::Abandoned && SendRest(*file) && state == State::Growing)
        DThread::Sleep(kGrowthPollMilliseconds);

    const DMessagePtr end = MakeMessage(kMsgFileEnd, {{kKeyFileComplete, state == State::Whole}});
    if (state != State::Whole) {
        mConnection.Send(*end);
        return false;
    }
    // The end message follows the data through the same queue, so the server answers after the
    // last piece. No reply counts as a refusal.
    const DMessagePtr receipt = mConnection.Call(*end);
    if (!receipt || receipt->StringOr(kKeyCallStatus) == kStatusError)
        throw DException(ECOMM, "The server did not take the file " + upload.path);
    return true;
}

bool DFileSender::SendRest(DStream& file)
{
    const DMessage dataMessage(kMsgFileData);
    std::string piece(kPieceSize, '\0');
    // Draining before each piece keeps a large file from piling up in the queue. 100000 bytes go
    // as 65536 and 34464, then a read of 0 ends the round.
    while (mConnection.Drain()) {
        const int64_t count = file.Read(piece.data(), kPieceSize);
        if (count == 0)
            return true;
        mConnection.Send(dataMessage, std::string_view(piece).substr(0, count));
    }
    return false;
}

} // namespace marrowfen
