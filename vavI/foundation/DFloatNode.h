#pragma once

#include "foundation/DNode.h"
#include "foundation/DNoticePool.h"

namespace marrowfen {

/// A float in the tree: saved under its path, and every change is told to the observers. Any thread may use it.
class DFloatNode : public DNode {
public:
    explicit DFloatNode(std::string_view name, float value = 0) : DNode(name, "dfloat"), mValue(value) {}
    DFloatNode(const DFloatNode& other) : DNode(other), mValue(other.GetValue()) {}

    float GetValue() const { return mValue; }
    /// NaN is ignored.
    void SetValue(float value);

    std::unique_ptr<DNode> Clone() const override;
    void WriteState(const DMessagePtr& message) override;
    void ReadState(const DMessagePtr& message) override;

private:
    std::atomic<float> mValue;
    DNoticePool mNotices;
};

} // namespace marrowfen
