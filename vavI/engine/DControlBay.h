#pragma once

#include "dsp/TScratch.h"
#include "engine/DBay.h"
#include "engine/DControlPort.h"

namespace marrowfen {

class DControlFloatNode;

/// Turns a parameter node, named like the bay, into a signal on the port "export": one frame while the value stands
/// still, and a ramp across the block in which it moved. When it is linked to a control port, the node takes that
/// port's range, default and units.
///
/// A bay whose blocks are lent scratch holds only that one frame: its ramps go into the scratch, which the lender
/// keeps until the consumer has read them. So a parameter costs a block's memory only while it moves.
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

    /// Before the engine sets the bay up.
    void HoldOneFrame() { mHoldsOneFrame = true; }
    /// For the blocks until it is taken back with null. A bay that holds one frame and has no scratch lent brings a
    /// move in whole. The engine's thread.
    void LendScratch(TDSP::TScratch::Lease* scratch) { mScratch = scratch; }

    void Init(const DMessagePtr& settings) override;
    void Release() override;
    void Process() override;
    /// The value that the blocks passed over would have ramped to, held from the next block on.
    void CatchUp() override;
    /// Whether its last block gave the value that it has now, with no ramp to finish. The engine's thread.
    bool HoldsItsValue() const { return mHoldsLastValue && mLastValue == GetValue(); }
    void OnPortConnected(DPort* other) override;

private:
    void ProcessInOneFrame();

    DControlFloatNode* mValue;
    std::unique_ptr<TDSP::TBuffer> mBuffer;
    DControlPort mExport{"export", PortDirection::Export, 0.0f, 1.0f, 0.5f, kUnitsPlain};
    float mLastValue = 0.0f;
    bool mHoldsLastValue = false; // Whether every sample of the buffer is mLastValue.
    bool mHoldsOneFrame = false;
    TDSP::TScratch::Lease* mScratch = nullptr;
};

} // namespace marrowfen
