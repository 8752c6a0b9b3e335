#pragma once

#include "foundation/parameters/DControlNode.h"

#include <atomic>

namespace marrowfen {

/// One scroll axis of a view: where the visible part begins and how much of the content it shows, as fractions.
class DControlScrollNode : public DControlNode {
public:
    explicit DControlScrollNode(std::string_view name);

    float GetPosition() const { return mPosition; }
    float GetSize() const { return mSize; }
    void SetPosition(float position);
    void SetSize(float size);

    void WriteState(const DMessagePtr& message) override;
    void ReadState(const DMessagePtr& message) override;

private:
    void Change(std::atomic<float>& field, float value, int32_t what);
    void WriteValue(DMessage& message) const override;

    std::atomic<float> mPosition{0.0f};
    std::atomic<float> mSize{1.0f};
};

} // namespace marrowfen
