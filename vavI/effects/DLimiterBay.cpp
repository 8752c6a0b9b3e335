/*
 * Runs both channels through one TDSP::TLimiter, which exists only between CreateDSP and
 * DeleteDSP, as does the envelope buffer it works with. The four settings are fetched again for
 * each block, so a change takes hold at the next one without being observed.
 */
#include "effects/DLimiterBay.h"

#include "dsp/TLimiter.h"

namespace marrowfen {

DLimiterBay::DLimiterBay(std::string_view name) : DEffectBay(name)
{
    AddParameters({&mAttack, &mRelease, &mThreshold, &mRatio, &mMeter});
    AddChannel("left");
    AddChannel("right");
}

DLimiterBay::~DLimiterBay() = default;

std::unique_ptr<DNode> DLimiterBay::Clone() const
{
    return CloneAs<DLimiterBay>();
}

void DLimiterBay::CreateDSP(unsigned maxFrames, float sampleRate, const DMessagePtr&)
{
    mLimiter = TDSP::TLimiter::CreateWithSettings(mAttack.GetValue(), mRelease.GetValue(), mRatio.GetValue(),
                                                  mThreshold.GetValue(), "Limiter");
    mEnvelope = TDSP::TBuffer::Create(maxFrames, sampleRate, "Limiter Envelope");
}

void DLimiterBay::DeleteDSP()
{
    mLimiter.reset();
    mEnvelope.reset();
}

void DLimiterBay::ResetDSP()
{
    mLimiter->Reset();
}

void DLimiterBay::SetBlockSize(unsigned frames)
{
    // The envelope was made for maxFrames, and has to follow the length of the block.
    mEnvelope->SetLength(frames);
}

void DLimiterBay::EffectProcess(const DEffectBlock& block)
{
    mLimiter->SetAttack(mAttack.GetValue());
    mLimiter->SetRelease(mRelease.GetValue());
    mLimiter->SetRatio(mRatio.GetValue());
    mLimiter->SetThreshold(mThreshold.GetValue(), false);

    const float gain = mLimiter->ProcessLinkedWithEnvelope(block.inputs, block.outputs, kEffectChannels, *mEnvelope);
    // A gain of 0.75 shows as 0.25, and a gain of 1 as 0.
    mMeter.SetValue(1.0f - gain);
}

} // namespace marrowfen
