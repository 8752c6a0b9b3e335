#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>

#include "foundation/DException.h"
#include "foundation/DNode.h"
#include "foundation/DSemaphore.h"
#include "foundation/DThread.h"

namespace marrowfen {

/// A node with a message queue, which delivers the messages of every node below it one at a time, in order.
///
/// The queue is emptied by a thread of its own (Run) or by an owner that calls ProcessMessages (SetDrivenExternally).
/// With neither, a message is handled at once on the sender's thread.
///
/// A subclass whose thread uses its members calls StopAndJoin in its own destructor.
class DLooper : public DNode {
public:
    explicit DLooper(std::string_view name, std::string_view typeName = "DLooper");
    ~DLooper() override;

    // The thread. One thread at a time, the owner's, starts and joins it.

    /// Starts the thread, which calls Ready and then RunLoop. An earlier thread is stopped first.
    virtual void Run();
    /// Asks the loop to end: after what is queued, or with `abandon` after the message in hand. Does not wait.
    virtual void Stop(bool abandon = false);
    /// Waits for the thread to end. When the time passes the loop is abandoned and its thread asked to stop; the wait
    /// then goes on until the work in hand returns, so the looper can always be destroyed afterwards. On the loop's own
    /// thread it does nothing.
    void Join(int64_t microseconds = kWaitForever);
    /// Stop with abandon, and Join.
    void StopAndJoin();

    /// Whether messages are being queued, for a thread or for an owner that drives the loop.
    bool IsRunning() const { return mDrivenExternally || (mRunning && mHasThread); }
    /// The running flag alone, which Run sets and Stop clears. A RunLoop of one's own watches it.
    bool ShouldRun() const { return mRunning; }
    /// Whether the thread has returned from RunLoop.
    bool IsFinished() const { return mFinished; }
    /// Whether the caller is the thread that empties the queue, or last did.
    bool IsLoopThread() const;

    /// Makes a looper on the main thread the one that takes the messages of nodes kept there (DNode::KeepOnMainThread)
    /// while they are in no running looper. The application's loop is; a looper that is destroyed stops being it.
    static void SetMainLooper(DLooper* looper);

    /// Driving it also takes over what waited on the main loop for the main thread's nodes below it.
    void SetDrivenExternally(bool driven);
    bool IsDrivenExternally() const { return mDrivenExternally; }
    /// A priority class of DThread.
    void SetTaskWeight(int32_t priorityClass);
    /// The longest sleep between two passes; 1000 at first.
    void SetWaitTime(int32_t milliseconds) { mWaitTime = milliseconds; }
    /// Whether Idle is called on every 30th pass that finds the queue empty.
    void SetIdleEnabled(bool enabled);

    // The queue. Any thread may add to it; in steady use that allocates nothing.

    /// Enqueue on the target's looper, or on this one when the target has none.
    void PostMessage(DNode* target, const DMessagePtr& message);
    void Enqueue(DNode* target, const DMessagePtr& message);

    /// One pass: handles messages until none is left. A DException from a handler ends the pass; it is logged, and
    /// thrown on unless HandleException takes it. A handler may call this again, as a modal dialog does.
    void ProcessMessages() { ProcessMessages(TreeWait::Wait); }
    static constexpr auto kNoDeadline = std::chrono::steady_clock::time_point::max();
    /// A pass that leaves the rest of the queue, in order, to the next pass when another thread holds the tree lock,
    /// rather than wait for it: the audio thread's, which would otherwise wait for whatever the main thread is doing.
    /// It also leaves the rest once the deadline has passed, after one message at least.
    void ProcessMessagesWhileTreeIsFree(std::chrono::steady_clock::time_point deadline = kNoDeadline)
    {
        ProcessMessages(TreeWait::Skip, deadline);
    }
    void ClearMessages();
    size_t QueuedMessageCount() const { return mQueueLength; }

    /// Blocks until a message with that code is queued and takes the newest such one out. Null when the loop is
    /// abandoned meanwhile.
    virtual DMessagePtr WaitForMessage(int32_t what);

    /// Ends the loop's sleep. An override must only signal: it is called with the tree lock held.
    virtual void Wake();
    /// Sleeps until Wake, with the results of DSemaphore::WaitFor.
    int WaitForWake(int64_t microseconds);

    /// Whether an error that reached the loop has been dealt with. On the loop's own thread one that has not is
    /// reported to the user, and the loop goes on.
    virtual bool HandleException(const DException& exception);

    /// Runs the function of a kMsgRunFunction message.
    void Handle(const DMessagePtr& message) override;
    /// A looper stays its own looper, wherever it is attached.
    void SetLooper(DLooper*) override {}

protected:
    /// Runs first on the thread.
    virtual void Ready() {}
    /// Makes passes and sleeps between them until the loop is stopped.
    virtual void RunLoop();
    virtual void Idle() {}

    /// Drops what is queued for the removed subtree. An override calls it.
    void ChildRemoved(DNode* child) override;

    /// Sets the running flag of a loop that is driven externally, so that Stop has something to stop.
    void SetRunning(bool running);

private:
    friend class DNode;
    struct Mailbox;

    void ThreadEntry();
    void Survive(void (DLooper::*step)());
    void Prepare();
    bool Offer(const DException& exception);
    enum class TreeWait { Wait, Skip };
    void ProcessMessages(TreeWait treeWait, std::chrono::steady_clock::time_point deadline = kNoDeadline);
    void CountIdlePass();
    /// False when it left the message because the tree lock was held elsewhere.
    bool DeliverNext(TreeWait treeWait);
    void DropMessagesFor(const DNode* node);
    static void DropMessagesEverywhere(const DNode* node);

    // These need the tree lock.
    static DLooper* RunningMainLooper();
    void ClaimFromMainLooper(const DNode* node);
    bool TryQueue(DNode* target, const DMessagePtr& message);
    void NodeAttached(DNode* node);
    void NodeLeft(DNode* node);

    const DLockPtr mOwnLock;
    DSemaphore mSemaphore;
    const std::unique_ptr<Mailbox> mMailbox;
    std::shared_ptr<DThread> mThread; // Guarded by the tree lock.

    std::atomic<size_t> mQueueLength = 0;
    std::atomic<pthread_t> mLoopThread{};
    std::atomic<int32_t> mPriority = DThread::kDefaultPriority;
    std::atomic<int32_t> mWaitTime = 1000;
    std::atomic<int32_t> mIdleCount = 0; // Zero while passes are not counted.
    std::atomic<bool> mRunning = false;
    std::atomic<bool> mHasThread = false;
    std::atomic<bool> mFinished = false;
    std::atomic<bool> mAbandon = false;
    std::atomic<bool> mDrivenExternally = false;
    std::atomic<bool> mIdleEnabled = false;
    std::atomic<bool> mErrorIsLogged = false; // The error that is being thrown on has been through Offer.
};

} // namespace marrowfen
