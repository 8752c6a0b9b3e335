#include "engine/DStereoMixerChannel.h"

#include "dsp/TBuffer.h"
#include "engine/DStereoMixerBay.h"
#include "foundation/parameters/DControlFloatNode.h"

namespace marrowfen {

DStereoMixerChannel::DStereoMixerChannel(DStereoMixerBay& mixer, std::string_view name, bool stereo)
    : mMixer(mixer),
      mName(name),
      mLeft(stereo ? mName + "Left" : mName, PortDirection::Import),
      mRight(stereo ? std::make_unique<DAudioPort>(mName + "Right", PortDirection::Import) : nullptr),
      mGain(mName + "Gain", PortDirection::Import, 0.0f, kMaximumGain, 1.0f, kUnitsGain),
      mPan(mName + "Pan", PortDirection::Import, 0.0f, 1.0f, kCentrePan, "Pan")
{
    mixer.AddPort(mLeft);
    if (mRight)
        mixer.AddPort(*mRight);
    mixer.AddPort(mGain);
    mixer.AddPort(mPan);
}

void DStereoMixerChannel::SetSolo(bool solo)
{
    if (solo == mSolo)
        return;
    mSolo = solo;
    mMixer.mSoloCount += solo ? 1 : -1;
}

void DStereoMixerChannel::SetMeters(DControlFloatNode* left, DControlFloatNode* right)
{
    mLeftMeter = left;
    mRightMeter = right;
}

void DStereoMixerChannel::ShowPeaks(const TDSP::TBuffer& left, const TDSP::TBuffer& right)
{
    if (mLeftMeter)
        mLeftMeter->SetValue(left.Peak());
    if (mRightMeter)
        mRightMeter->SetValue(right.Peak());
}

void DStereoMixerChannel::ShowSilence()
{
    for (DControlFloatNode* meter : {mLeftMeter, mRightMeter})
        if (meter)
            meter->SetValue(0.0f);
}

} // namespace marrowfen
