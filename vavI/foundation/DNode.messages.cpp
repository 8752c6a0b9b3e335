#include "foundation/DNode.h"

#include <optional>
#include <utility>

#include "foundation/AudioNoticeOutbox.h"
#include "foundation/DLooper.h"
#include "foundation/ScopeGuard.h"
#include "foundation/TreeLock.h"

namespace marrowfen {

// The sender may be on the audio thread, where a node of the main thread must never be handled.
DLooper* DNode::LooperFor(const DNode& target) const
{
    DLooper* own = target.Looper();
    if (!own || !own->IsRunning())
        if (DLooper* main = DLooper::RunningMainLooper(); main && target.IsKeptOnMainThread())
            return main;
    return own ? own : Looper();
}

namespace {

thread_local const DNode* tHandledHere = nullptr;

} // namespace

DNode::HandledHere::HandledHere(const DNode& subtree) : mOuter(std::exchange(tHandledHere, &subtree)) {}

DNode::HandledHere::~HandledHere()
{
    tHandledHere = mOuter;
}

bool DNode::IsHandledHere(const DNode& target)
{
    if (!tHandledHere)
        return false;
    for (const DNode* node = &target; node; node = node->Parent())
        if (node == tHandledHere)
            return true;
    return false;
}

bool DNode::IsKeptOnMainThread() const
{
    for (const DNode* node = this; node; node = node->Parent())
        if (node->mKeptOnMainThread)
            return true;
    return false;
}

void DNode::SendMessage(DNode* target, const DMessagePtr& message) const
{
    Send(target, message, true);
}

bool DNode::TrySendMessage(DNode* target, const DMessagePtr& message) const
{
    return Send(target, message, false);
}

bool DNode::Send(DNode* target, const DMessagePtr& message, bool mayWait) const
{
    if (!target || !message)
        return true;
    if (mayWait && AudioNoticeOutbox::SendOrKeep(*this, *target, message))
        return true;
    std::optional<DNodeVisit> visit;
    {
        if (mayWait) {
            AudioNoticeOutbox::SendKeptFirst();
            TreeLock().Lock();
        } else if (!TreeLock().TryLock())
            return false;
        const ScopeGuard unlock([] { TreeLock().Unlock(); });
        DLooper* looper = LooperFor(*target);
        if (!looper || (!IsHandledHere(*target) && looper->TryQueue(target, message)))
            return true;
        visit.emplace(target);
    }
    target->Deliver(message);
    return true;
}

bool DNode::SendMessageTo(std::string_view path, const DMessagePtr& message) const
{
    DNode* target = FindNode(path);
    SendMessage(target, message);
    return target != nullptr;
}

void DNode::PostFunction(const DMessagePtr& message)
{
    // A node with a looper has its functions queued there, as a message to itself: in the audio thread's turn, the
    // outbox does that without waiting for the tree lock.
    if (Looper() && AudioNoticeOutbox::SendOrKeep(*this, *this, message))
        return;
    bool queueable = false;
    {
        DScopedLock guard(TreeLock());
        queueable = LooperFor(*this) != nullptr;
    }
    if (queueable)
        SendMessage(this, message);
    else
        Deliver(message);
}

void DNode::Deliver(const DMessagePtr& message)
{
    // A looper finishes its own jobs even once it is detached. Any other detached node may be in its destructor.
    const bool isLooper = this == Looper();
    if (!isLooper && IsDetaching())
        return;

    // A function is run here and not in Handle, so that no override can swallow it.
    if (!isLooper && message->What() == kMsgRunFunction && message->FindItem(kKeyRunFunction))
        RunFunctionMessage(*message);
    else
        Handle(message);
}

void DNode::Handle(const DMessagePtr& message)
{
    if (IsDetaching())
        return;
    switch (message->What()) {
    case kMsgCommand:
        DispatchCommand(message);
        break;
    case kMsgReadMeta:
        ReadMeta(message);
        break;
    case kMsgTargetRemoved:
        if (const auto* target = message->FindObject<DNodeRef>(kKeyTarget))
            TargetRemoved(target->Address());
        break;
    case kMsgReadState:
        ReadState(message);
        break;
    case kMsgValueChanged:
        TargetValueChanged(message);
        break;
    case kMsgReadStateEvenIfDisabled:
        ReadStateEvenIfDisabled(message);
        break;
    default:
        break;
    }
}

void DNode::DispatchCommand(const DMessagePtr& message)
{
    const std::string* command = message->PeekString(kKeyCommandValue);
    if (!command)
        return;
    const DNodeRef stillThere(this);
    HandleCommand(*command, message);

    // The command may have closed the button's panel, or this node.
    if (DNode* button = message->GetNode(kKeyCommandButton))
        (stillThere ? this : button)->SendMessage(button, MakeCommand(kCmdAck));
}

void DNode::HandleCommand(const std::string&, const DMessagePtr&) {}

void DNode::TargetValueChanged(const DMessagePtr&) {}

void DNode::TargetRemoved(DNode*) {}

} // namespace marrowfen
