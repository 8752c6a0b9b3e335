#pragma once

#include "foundation/DNode.h"
#include "foundation/DNoticePool.h"

namespace marrowfen {

/// A string in the tree: saved under its path, and every change is told to the observers. Any thread may use it.
class DStringNode : public DNode {
public:
    explicit DStringNode(std::string_view name, std::string_view value = {}) : DNode(name, "DString"), mValue(value) {}
    DStringNode(const DStringNode& other) : DNode(other), mValue(other.Value()) {}

    std::string Value() const;
    /// Compares without copying, for the audio thread.
    bool Equals(std::string_view text) const;
    void SetValue(std::string_view value);
    void Clear() { SetValue({}); }

    std::unique_ptr<DNode> Clone() const override;
    void WriteState(const DMessagePtr& message) override;
    void ReadState(const DMessagePtr& message) override;

private:
    // A lock of its own, since the looper's comes and goes as the node moves, and may be held for long.
    mutable DLock mValueLock;
    std::string mValue;
    DNoticePool mNotices;
};

} // namespace marrowfen
