#pragma once

#include "engine/DBay.h"
#include "engine/DControlPort.h"

namespace marrowfen {

class DControlFloatNode;

/// Turns a parameter node, named like the bay, into a signal on the port "export": one frame while the value stands
/// still, and a ramp across the block in which it moved. When it is linked to a control port, the node takes that
/// port's range, default and units.
class DControlBay : public DBay {
public:
    DControlBay(std::string_view name, float value);
    DControlBay(const DControlBay& other);
    ~DControlBay() override;

    std::unique_ptr<DNode> Clone() const override;

    float GetValue() const;
    void SetValue(float value);
    DControlFloatNode* GetValueNode() const { return mValue; }
    DControlPort* GetExport() { return &mExport; }

    void Init(const DMessagePtr& settings) override;
    void Release() override;
    void Process() override;
    /// The value that the blocks passed over would have ramped to, held from the next block on.
    void CatchUp() override;
    void OnPortConnected(DPort* other) override;

private:
    DControlFloatNode* mValue;
    std::unique_ptr<TDSP::TBuffer> mBuffer;
    DControlPort mExport{"export", PortDirection::Export, 0.0f, 1.0f, 0.5f, kUnitsPlain};
    float mLastValue = 0.0f;
    bool mHoldsLastValue = false; // Whether every sample of the buffer is mLastValue.
};

} // namespace marrowfen
