/*
 * Wraps work in messages and runs it when such a message is handled. Both makers store under the
 * same key, and RunFunctionMessage tells one-shot from repeating work by the type of the stored
 * pointer. One-shot work can mark a window busy while it runs; repeating work never does.
 */
#include "foundation/DMessageFunctor.h"

#include <atomic>

#include "foundation/DNode.h"
#include "foundation/ScopeGuard.h"

namespace marrowfen {
namespace {

/// Shared by the copies of a message, so that its functor runs once however often the message is handled.
class PendingFunctor {
public:
    explicit PendingFunctor(std::unique_ptr<DMessageFunctor> functor) : mFunctor(std::move(functor)) {}
    // The exchange lets one caller alone see false and move the functor out, even if copies are
    // handled on two threads at once. Later callers get null.
    std::unique_ptr<DMessageFunctor> Take() { return mTaken.exchange(true) ? nullptr : std::move(mFunctor); }

private:
    std::atomic<bool> mTaken = false;
    std::unique_ptr<DMessageFunctor> mFunctor;
};

using PendingFunctorPtr = std::shared_ptr<PendingFunctor>;
using RepeatingFunctorPtr = std::shared_ptr<DMessageFunctor>;

void SetWindowBusy(const DMessage& message, bool busy)
{
    if (auto* window = message.GetNode<DBusyIndicator>(kKeyLockWindow))
        window->SetBusy(busy);
}

} // namespace

DMessagePtr MakeFunctionMessage(std::unique_ptr<DMessageFunctor> functor, const DNode* lockWindow)
{
    auto pending = std::make_shared<PendingFunctor>(std::move(functor));
    DMessagePtr message = MakeMessage(kMsgRunFunction);
    message->SetItem(kKeyRunFunction,
                     std::make_unique<DMsgTemplateItem<PendingFunctorPtr>>(ItemTag::Function, std::move(pending)));
    if (lockWindow)
        message->SetNode(kKeyLockWindow, lockWindow, ItemTag::Window);
    return message;
}

DMessagePtr MakeRepeatingFunctionMessage(RepeatingFunctorPtr functor)
{
    DMessagePtr message = MakeMessage(kMsgRunFunction);
    message->SetItem(kKeyRunFunction,
                     std::make_unique<DMsgTemplateItem<RepeatingFunctorPtr>>(ItemTag::Function, std::move(functor)));
    return message;
}

void RunFunctionMessage(const DMessage& message)
{
    if (const auto* repeating = message.FindObject<RepeatingFunctorPtr>(kKeyRunFunction))
        return (*repeating)->Run();

    const auto* pending = message.FindObject<PendingFunctorPtr>(kKeyRunFunction);
    // Taking ownership here means the functor is destroyed when this call returns, although the
    // message may live on.
    const std::unique_ptr<DMessageFunctor> functor = pending ? (*pending)->Take() : nullptr;
    if (!functor)
        return;
    SetWindowBusy(message, true);
    // Looks the window up again rather than keeping a pointer, since the functor may have
    // destroyed it.
    ScopeGuard release([&] { SetWindowBusy(message, false); });
    functor->Run();
}

} // namespace marrowfen
