/*
 * Hands the current parameters to one compressor before each block, runs both channels through it,
 * and shows the reduction on the meter. The compressor exists only between CreateDSP and
 * DeleteDSP.
 */
#include "effects/DCompressorBay.h"

#include "dsp/TCompressor.h"

namespace marrowfen {

DCompressorBay::DCompressorBay(std::string_view name) : DEffectBay(name)
{
    AddParameters({&mAttack, &mRelease, &mThreshold, &mRatio, &mMeter, &mProgram});
    AddChannel("channel1");
    AddChannel("channel2");
}

DCompressorBay::~DCompressorBay() = default;

std::unique_ptr<DNode> DCompressorBay::Clone() const
{
    return CloneAs<DCompressorBay>();
}

void DCompressorBay::SetProgram(bool on)
{
    mProgram.SetValue(on ? kSwitchOn : kSwitchOff);
}

void DCompressorBay::SetEnabled(bool enabled)
{
    for (DNode* node :
         std::initializer_list<DNode*>{&mAttack, &mRelease, &mThreshold, &mRatio, &BypassNode(), &mProgram})
        node->SetEnabled(enabled);
    // The meter is an output that the effect writes, so it stays disabled whatever is asked for.
    mMeter.SetEnabled(false);
    SetOwnEnabled(enabled);
}

void DCompressorBay::ReadMeta(const DMessagePtr& message)
{
    // Comes before the base class reads the message, or a mode switched on earlier could outlast
    // settings that lack it.
    if (!message->Has(mProgram.Path()))
        SetProgram(false);
    DEffectBay::ReadMeta(message);
}

void DCompressorBay::CreateDSP(unsigned, float, const DMessagePtr&)
{
    mCompressor = TDSP::TCompressor::Create("comp");
    mCompressor->SetRatio(mRatio.GetValue());
}

void DCompressorBay::DeleteDSP()
{
    // Otherwise the meter would go on showing the reduction of the last block.
    mMeter.SetValue(0.0f);
    mCompressor.reset();
}

void DCompressorBay::ResetDSP()
{
    mCompressor->Reset();
}

void DCompressorBay::EffectProcess(const DEffectBlock& block)
{
    mCompressor->SetAttack(mAttack.GetValue());
    mCompressor->SetRelease(mRelease.GetValue());
    // The ratio first, since the make-up gain depends on it.
    mCompressor->SetRatio(mRatio.GetValue());
    // The node counts downward from full scale, so its default of 15 is passed as -15 dB.
    mCompressor->SetThreshold(-mThreshold.GetValue(), true);

    const float gain = mProgram.Equals(kSwitchOn)
                           ? mCompressor->ProcessLinkedAdaptive(block.inputs, block.outputs, kEffectChannels)
                           : mCompressor->ProcessLinked(block.inputs, block.outputs, kEffectChannels);
    mMeter.SetValue(1.0f - gain);
}

} // namespace marrowfen
