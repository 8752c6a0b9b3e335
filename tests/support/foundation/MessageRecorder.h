#pragma once

#include <vector>

#include "foundation/DNode.h"

namespace marrowfen::test {

/// A node that keeps every message it is sent, for a test on any thread to look at. As for every node, messages reach
/// it only when it or their sender has a looper: put one of them under a DLooper, which need not run.
class MessageRecorder : public DNode {
public:
    explicit MessageRecorder(std::string_view name = "recorder") : DNode(name) {}
    ~MessageRecorder() override { Detach(false); }

    void Handle(const DMessagePtr& message) override;

    std::vector<DMessagePtr> Messages() const;
    std::vector<DMessagePtr> Messages(int32_t what) const;
    /// The code of each message, and the command value of each command, in order of arrival.
    std::vector<int32_t> Codes() const;
    std::vector<std::string> Commands() const;

    size_t Count() const { return Messages().size(); }
    size_t Count(int32_t what) const { return Messages(what).size(); }

    /// The newest message with that code, or null.
    DMessagePtr Last(int32_t what) const;
    /// Waits until there is a message with that code and gives the newest; null when none comes.
    DMessagePtr WaitFor(int32_t what) const;

    void Clear();

private:
    mutable DLock mLock;
    std::vector<DMessagePtr> mMessages;
};

} // namespace marrowfen::test
