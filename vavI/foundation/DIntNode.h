#pragma once

#include "foundation/DNode.h"
#include "foundation/DNoticePool.h"

namespace marrowfen {

/// A 64-bit integer in the tree: saved under its path, and every change is told to the observers. Any thread may use
/// it.
class DIntNode : public DNode {
public:
    explicit DIntNode(std::string_view name, int64_t value = 0) : DNode(name, "dint"), mValue(value) {}
    DIntNode(const DIntNode& other) : DNode(other), mValue(other.Value()) {}

    int64_t Value() const { return mValue; }
    void SetValue(int64_t value);

    std::unique_ptr<DNode> Clone() const override;
    void WriteState(const DMessagePtr& message) override;
    void ReadState(const DMessagePtr& message) override;

private:
    std::atomic<int64_t> mValue;
    DNoticePool mNotices;
};

} // namespace marrowfen
