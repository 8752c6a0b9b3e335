/*
 * Stores messages as they arrive and answers questions about them from any thread. Handle appends
 * under mLock, and the queries work on a copy of the list that Messages takes under the same lock,
 * so they filter without holding up the sender.
 */
#include "MessageRecorder.h"

#include "WaitUntil.h"

namespace marrowfen::test {

void MessageRecorder::Handle(const DMessagePtr& message)
{
    DScopedLock guard(mLock);
    mMessages.push_back(message);
}

std::vector<DMessagePtr> MessageRecorder::Messages() const
{
    DScopedLock guard(mLock);
    return mMessages;
}

std::vector<DMessagePtr> MessageRecorder::Messages(int32_t what) const
{
    std::vector<DMessagePtr> messages = Messages();
    std::erase_if(messages, [&](const DMessagePtr& message) { return message->What() != what; });
    return messages;
}

std::vector<int32_t> MessageRecorder::Codes() const
{
    std::vector<int32_t> codes;
    for (const DMessagePtr& message : Messages())
        codes.push_back(message->What());
    return codes;
}

std::vector<std::string> MessageRecorder::Commands() const
{
    std::vector<std::string> commands;
    // A command without a value gets an entry too, so positions match those in
    // Messages(kMsgCommand).
    for (const DMessagePtr& message : Messages(kMsgCommand))
        commands.push_back(message->StringOr(kKeyCommandValue));
    return commands;
}

DMessagePtr MessageRecorder::Last(int32_t what) const
{
    const std::vector<DMessagePtr> messages = Messages(what);
    return messages.empty() ? nullptr : messages.back();
}

DMessagePtr MessageRecorder::WaitFor(int32_t what) const
{
    // Count and Last each take a copy of their own, so this may give a newer message than the one
    // that ended the wait.
    return WaitUntil([&] { return Count(what) > 0; }) ? Last(what) : nullptr;
}

void MessageRecorder::Clear()
{
    DScopedLock guard(mLock);
    mMessages.clear();
}

} // namespace marrowfen::test
