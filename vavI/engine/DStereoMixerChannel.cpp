/*
 * Holds a channel's ports, its part in the mixer's solo count and the peaks waiting for its
 * meters. For each block the mixer calls ShowPeaks when it has mixed the channel, or ShowSilence
 * when the channel is silenced. Both forget the held peaks once the meters have been told.
 */
#include "engine/DStereoMixerChannel.h"

#include "dsp/TBuffer.h"
#include "engine/DStereoMixerBay.h"
#include "engine/LevelMeters.h"
#include "foundation/parameters/DControlFloatNode.h"

#include <algorithm>

namespace marrowfen {

// The ports build their names from mName, so it must stay declared ahead of them.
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
    // Setting the same state twice must not count twice, as the mixer compares the count with
    // zero.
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

// At 64 frames a block, a notice for each meter in each block cost the audio thread more than the mixing itself.
void DStereoMixerChannel::ShowPeaks(const TDSP::TBuffer& left, const TDSP::TBuffer& right)
{
    if (!mLeftMeter && !mRightMeter)
        return;
    mHeldLeft = std::max(mHeldLeft, left.Peak());
    mHeldRight = std::max(mHeldRight, right.Peak());
    mFramesHeld += static_cast<int>(left.GetSize());
    // A rise on one side sends both sides and starts the wait anew.
    const bool rises =
        (mLeftMeter && mHeldLeft > mLeftMeter->GetValue()) || (mRightMeter && mHeldRight > mRightMeter->GetValue());
    // With blocks of 64 frames, a level that does not rise is shown at the eighth block, when 512
    // frames are reached.
    if (!rises && mFramesHeld < kMeterFrames)
        return;
    ShowLevel(mLeftMeter, mHeldLeft);
    ShowLevel(mRightMeter, mHeldRight);
    ForgetHeldPeaks();
}

void DStereoMixerChannel::ShowSilence()
{
    ShowLevel(mLeftMeter, 0.0f);
    ShowLevel(mRightMeter, 0.0f);
    // A peak held from before the mute would otherwise appear on the meters once the channel is
    // heard again.
    ForgetHeldPeaks();
}

void DStereoMixerChannel::ForgetHeldPeaks()
{
    mHeldLeft = 0.0f;
    mHeldRight = 0.0f;
    mFramesHeld = 0;
}

} // namespace marrowfen
