/*
 * Queues messages for nodes and delivers them one at a time, on a thread of the looper's own or in
 * passes that an owner makes. Enqueue adds to the mailbox under the tree lock and wakes the loop;
 * ProcessMessages then takes messages out under that lock and delivers each with it released. When
 * nothing is running, Enqueue delivers on the sender's thread instead. Atomic flags and a copy of
 * the queue length let the loop decide without the lock whether to go on.
 */
#include "foundation/DLooper.h"

#include <optional>

#include "foundation/AudioMessageReleases.h"
#include "foundation/DMessageQueue.h"
#include "foundation/ScopeGuard.h"
#include "foundation/TreeLock.h"

namespace marrowfen {
namespace {

constexpr int32_t kPassesPerIdle = 30;
constexpr int64_t kMicrosecondsPerMillisecond = 1000;
constexpr int64_t kMessagePollMicroseconds = 1'000'000;

/// Every looper there is, guarded by the tree lock and, like it, never destroyed.
std::vector<DLooper*>& AllLoopers()
{
    static auto& loopers = *new std::vector<DLooper*>;
    return loopers;
}

/// Guarded by the tree lock.
DLooper*& MainLooper()
{
    static DLooper* looper = nullptr;
    return looper;
}

} // namespace

/// Guarded by the tree lock. Messages leave it as a list that the caller lets go of after the lock, because destroying
/// one destroys whatever its function captured.
struct DLooper::Mailbox {
    using Deliveries = std::vector<DMessageQueue::Delivery>;

    // The predicate gets an index into the queue. Whatever is taken out is also subtracted from
    // its target's mQueuedMessages, and mQueueLength is set again, because the loop reads that
    // copy without the lock.
    template <class Predicate>
    static Deliveries Extract(DLooper& looper, Predicate matches)
    {
        DMessageQueue& queue = looper.mMailbox->queue;
        Deliveries extracted = queue.Extract(matches);
        for (const auto& delivery : extracted)
            if (delivery.target)
                --delivery.target->mQueuedMessages;
        looper.mQueueLength = queue.Size();
        return extracted;
    }

    static Deliveries ExtractFor(DLooper& looper, const DNode* node)
    {
        // The count covers the queues of all loopers: zero spares the scan, but more than zero
        // doesn't mean that this queue holds one.
        if (node->mQueuedMessages == 0)
            return {};
        return Extract(looper, [&](size_t index) { return looper.mMailbox->queue.At(index).target == node; });
    }

    DMessageQueue queue;
    DNode* firstAttached = nullptr; // A list through the nodes, since a song has hundreds of thousands of them.
};

DLooper::DLooper(std::string_view name, std::string_view typeName)
    : DNode(name, typeName),
      mOwnLock(std::make_shared<DLock>(Name())),
      mSemaphore(Name()),
      mMailbox(std::make_unique<Mailbox>())
{
    DScopedLock guard(TreeLock());
    AllLoopers().push_back(this);
    AttachToLooper(this);
}

DLooper::~DLooper()
{
    // Set here as well, because Stop leaves this flag alone when the loop is no longer running, as
    // after an earlier Stop without abandon.
    mAbandon = true;
    // Comes before the lock: the thread needs the tree lock to take out a message, so waiting for
    // it with the lock held might never end.
    StopAndJoin();

    // Declared before the guard and so destroyed after it, when the lock has been released.
    Mailbox::Deliveries dropped;
    DScopedLock guard(TreeLock());
    mDrivenExternally = false;
    for (DNode* node = mMailbox->firstAttached; node;) {
        DNode* const next = node->mNextOfLooper;
        node->mLooper = nullptr;
        node->mPreviousOfLooper = node->mNextOfLooper = nullptr;
        node = next;
    }
    mMailbox->firstAttached = nullptr;
    dropped = Mailbox::Extract(*this, [](size_t) { return true; });
    std::erase(AllLoopers(), this);
    if (MainLooper() == this)
        MainLooper() = nullptr;
}

void DLooper::SetMainLooper(DLooper* looper)
{
    DScopedLock guard(TreeLock());
    MainLooper() = looper;
}

DLooper* DLooper::RunningMainLooper()
{
    DLooper* main = MainLooper();
    return main && main->IsRunning() ? main : nullptr;
}

// What waited on the main loop for a node that now has this looper moves here, in order, so that nothing sent to the
// node from now on can overtake it. With a null node, every node of this looper is meant.
void DLooper::ClaimFromMainLooper(const DNode* node)
{
    DLooper* main = MainLooper();
    // Nothing is taken unless this looper is running, since TryQueue would refuse the messages
    // after they had left the main queue.
    if (!main || main == this || !IsRunning())
        return;
    const DMessageQueue& waiting = main->mMailbox->queue;
    const auto isClaimed = [&](size_t index) {
        const DNode* target = waiting.At(index).target;
        return target && target->mLooper == this && (!node || target == node) && target->IsKeptOnMainThread();
    };
    for (DMessageQueue::Delivery& delivery : Mailbox::Extract(*main, isClaimed))
        TryQueue(delivery.target, delivery.message);
}

void DLooper::NodeAttached(DNode* node)
{
    DNode*& first = mMailbox->firstAttached;
    node->mNextOfLooper = first;
    if (first)
        first->mPreviousOfLooper = node;
    first = node;
}

void DLooper::NodeLeft(DNode* node)
{
    if (node->mPreviousOfLooper)
        node->mPreviousOfLooper->mNextOfLooper = node->mNextOfLooper;
    else
        mMailbox->firstAttached = node->mNextOfLooper;
    if (node->mNextOfLooper)
        node->mNextOfLooper->mPreviousOfLooper = node->mPreviousOfLooper;
    node->mPreviousOfLooper = node->mNextOfLooper = nullptr;
}

void DLooper::Run()
{
    DLooper::Stop(true);
    Join();

    // Held until the thread is stored, so that the thread and those who post to it find the looper complete.
    DScopedLock guard(TreeLock());
    mIdleCount = 1;
    mAbandon = false;
    mFinished = false;
    mRunning = true;
    // Join does nothing on the loop's own thread and leaves mThread set; the flags above have by
    // now undone the Stop.
    if (mThread)
        return; // Called by the loop's own thread, which simply goes on.
    try {
        mThread = std::make_shared<DThread>(Name(), [this] { ThreadEntry(); });
    } catch (const DException& exception) {
        DException::Log(exception);
        mIdleCount = 0;
        mAbandon = mFinished = true;
        mRunning = false;
        throw DException("DLooper::Run sem or thread not set");
    }
    mThread->SetPriority(mPriority);
    mHasThread = true;
}

void DLooper::ThreadEntry()
{
    {
        DScopedLock waitForRun(TreeLock());
        mLoopThread = pthread_self();
    }
    Survive(&DLooper::Prepare);
    Survive(&DLooper::RunLoop);
    mRunning = false;
    mFinished = true;
}

void DLooper::Prepare()
{
    try {
        Ready();
    } catch (const DException& exception) {
        if (!Offer(exception))
            throw;
    }
}

// A full disk or a bad file must not take the unsaved song down with the process.
void DLooper::Survive(void (DLooper::*step)())
{
    try {
        (this->*step)();
    } catch (...) {
        const DException exception = DException::FromCurrent();
        // True when Offer has logged this error and it was thrown on; the exchange resets it for
        // the next one. Errors other than DException don't pass through Offer and are logged here.
        if (!mErrorIsLogged.exchange(false))
            DException::Log(exception);
        DException::Report(exception);
    }
}

bool DLooper::Offer(const DException& exception)
{
    DException::Log(exception);
    const bool handled = HandleException(exception);
    mErrorIsLogged = !handled;
    return handled;
}

bool DLooper::HandleException(const DException&)
{
    return false;
}

void DLooper::RunLoop()
{
    // What was posted before a Stop without abandon is still handled: it may be the last write of a take.
    while (mRunning || (mQueueLength > 0 && !mAbandon)) {
        // Wrapped pass by pass, so a handler's error ends only that pass and the next goes on with
        // the rest of the queue.
        Survive(&DLooper::ProcessMessages);
        if (mRunning && mQueueLength == 0)
            WaitForWake(mWaitTime * kMicrosecondsPerMillisecond);
    }
}

void DLooper::Stop(bool abandon)
{
    DScopedLock guard(TreeLock());
    if (!mRunning)
        return;
    mAbandon = abandon;
    mRunning = false;
    mIdleCount = 0;
    Wake();
}

void DLooper::Join(int64_t microseconds)
{
    // A reference of its own keeps the thread object alive while the lock is let go for the wait.
    // The caller must not hold the tree lock either: it is recursive, so leaving the block would
    // not free it for the loop.
    std::shared_ptr<DThread> thread;
    {
        DScopedLock guard(TreeLock());
        thread = mThread;
    }
    if (!thread || thread->IsCurrent())
        return;

    mIdleCount = 0;
    if (thread->WaitForExit(microseconds) == DThread::kTimedOut) {
        mAbandon = true;
        mRunning = false;
        mSemaphore.Signal();
        thread->WaitForExit();
    }
    DScopedLock guard(TreeLock());
    if (mThread == thread) {
        mThread.reset();
        mHasThread = false;
    }
}

void DLooper::StopAndJoin()
{
    Stop(true);
    Join(0);
}

bool DLooper::IsLoopThread() const
{
    return pthread_equal(mLoopThread, pthread_self());
}

void DLooper::SetDrivenExternally(bool driven)
{
    if (!driven) {
        mDrivenExternally = false; // Perhaps on the audio thread, which must not wait for the lock.
        return;
    }
    mAbandon = false;
    DScopedLock guard(TreeLock());
    // Set before the claim, which does nothing for a looper that isn't running.
    mDrivenExternally = true;
    ClaimFromMainLooper(nullptr);
}

void DLooper::SetRunning(bool running)
{
    mRunning = running;
}

void DLooper::SetTaskWeight(int32_t priorityClass)
{
    DScopedLock guard(TreeLock());
    mPriority = priorityClass;
    if (mThread)
        mThread->SetPriority(priorityClass);
}

void DLooper::SetIdleEnabled(bool enabled)
{
    mIdleEnabled = enabled;
    mIdleCount = 1;
}

void DLooper::Wake()
{
    mSemaphore.Signal();
}

int DLooper::WaitForWake(int64_t microseconds)
{
    return mSemaphore.WaitFor(microseconds);
}

void DLooper::PostMessage(DNode* target, const DMessagePtr& message)
{
    SendMessage(target, message);
}

void DLooper::Enqueue(DNode* target, const DMessagePtr& message)
{
    if (!message)
        return;
    std::optional<DNodeVisit> visit;
    {
        DScopedLock guard(TreeLock());
        // A message without a target is dropped here when nothing is running. Otherwise it is
        // queued, and WaitForMessage can take it before DeliverNext discards it.
        if (TryQueue(target, message) || !target)
            return;
        visit.emplace(target);
    }
    target->Deliver(message);
}

bool DLooper::TryQueue(DNode* target, const DMessagePtr& message)
{
    if (!IsRunning())
        return false;
    mMailbox->queue.PushBack({target, message});
    // The length goes up before Wake, so that the woken loop sees there is work.
    mQueueLength = mMailbox->queue.Size();
    if (target)
        ++target->mQueuedMessages;
    Wake();
    return true;
}

void DLooper::ProcessMessages(TreeWait treeWait, std::chrono::steady_clock::time_point deadline)
{
    mLoopThread = pthread_self();
    const DNodeRef stillThere(this); // A handler may close the window that this looper is.
    if (treeWait == TreeWait::Wait)
        AudioMessageReleases::FreeKept();
    try {
        CountIdlePass();
        // stillThere comes first, as the other conditions read members that are gone if a handler
        // destroyed the looper. The length is read anew for each message, so those posted
        // meanwhile are handled in the same pass.
        while (stillThere && !mAbandon && mQueueLength > 0 && DeliverNext(treeWait)) {
            if (deadline != kNoDeadline && std::chrono::steady_clock::now() >= deadline)
                break;
        }
    } catch (const DException& exception) {
        if (!stillThere || !Offer(exception))
            throw;
    }
}

void DLooper::CountIdlePass()
{
    if (mAbandon || !mIdleEnabled || mIdleCount == 0 || mQueueLength > 0)
        return;
    // Counting from 1, the first 29 passes return here and leave the count at 30; the 30th finds
    // 30 < 30 false and calls Idle. A pass that finds messages waiting leaves the count as it is,
    // so the 30 need not be in a row.
    if (mIdleCount++ < kPassesPerIdle)
        return;
    mIdleCount = 1;
    Idle();
}

bool DLooper::DeliverNext(TreeWait treeWait)
{
    DLock& tree = TreeLock();
    if (treeWait == TreeWait::Skip && !tree.TryLock())
        return false;
    if (treeWait == TreeWait::Wait)
        tree.Lock();
    DMessageQueue::Delivery delivery;
    std::optional<DNodeVisit> visit;
    {
        const ScopeGuard unlock([&tree] { tree.Unlock(); });
        // Another thread may have emptied the queue since the caller read mQueueLength. Returning
        // true makes the caller read it again.
        if (mMailbox->queue.Size() == 0)
            return true;
        delivery = mMailbox->queue.PopFront();
        mQueueLength = mMailbox->queue.Size();
        if (!delivery.target)
            return true;
        --delivery.target->mQueuedMessages;
        visit.emplace(delivery.target);
    }
    // Runs without the lock, so that others can post meanwhile. The handler may destroy the
    // looper, so no member may be touched from here on.
    delivery.target->Deliver(delivery.message);
    // Letting go of the last reference in this pass would destroy whatever the message's function
    // captured, so it is handed to AudioMessageReleases.
    if (treeWait == TreeWait::Skip)
        AudioMessageReleases::Release(delivery.message);
    return true;
}

void DLooper::Handle(const DMessagePtr& message)
{
    if (message->What() != kMsgRunFunction)
        DNode::Handle(message);
    else
        RunFunctionMessage(*message);
}

DMessagePtr DLooper::WaitForMessage(int32_t what)
{
    while (!mAbandon) {
        {
            DScopedLock guard(TreeLock());
            const DMessageQueue& queue = mMailbox->queue;
            // Counts down from the back: with three messages it looks at 2, 1 and 0, and with none
            // the body never runs. Older messages with the same code stay queued, and the one
            // taken is returned without being delivered.
            for (size_t newest = queue.Size(); newest-- > 0;)
                if (queue.At(newest).message->What() == what)
                    return Mailbox::Extract(*this, [&](size_t index) { return index == newest; }).front().message;
        }
        // Sleeps at most a second at a time, so that an abandon set without a Wake is noticed too.
        WaitForWake(kMessagePollMicroseconds);
    }
    return nullptr;
}

void DLooper::ClearMessages()
{
    Mailbox::Deliveries dropped;
    DScopedLock guard(TreeLock());
    dropped = Mailbox::Extract(*this, [](size_t) { return true; });
}

void DLooper::ChildRemoved(DNode* child)
{
    DropMessagesFor(child);
}

void DLooper::DropMessagesFor(const DNode* node)
{
    // Children are done before this call takes the lock. As the lock is recursive, their messages
    // would otherwise be destroyed while it is still held.
    for (const DNode* child : node->Children())
        DropMessagesFor(child);

    Mailbox::Deliveries dropped;
    DScopedLock guard(TreeLock());
    dropped = Mailbox::ExtractFor(*this, node);
}

// A node without a looper gets its messages through its senders' loopers, so they may be waiting anywhere.
void DLooper::DropMessagesEverywhere(const DNode* node)
{
    std::vector<Mailbox::Deliveries> dropped;
    DScopedLock guard(TreeLock());
    // Each extraction lowers the count, so the search ends early: with 3 queued, 2 in the first
    // looper and 1 in the second, no third queue is scanned.
    for (DLooper* looper : AllLoopers())
        if (node->mQueuedMessages > 0)
            dropped.push_back(Mailbox::ExtractFor(*looper, node));
}

} // namespace marrowfen
