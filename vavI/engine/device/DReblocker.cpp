/*
 * Holds audio in one-block buffers that Process, in the header, fills and empties at one shared
 * position, mFilled. While buffering, output is copied out before the current block is complete,
 * so it comes from the block processed before. Prepare has to run first, or no channel is copied.
 */
#include "engine/device/DReblocker.h"

namespace marrowfen {

void DReblocker::Prepare(int blockFrames, int callbackFrames, int inputCount, int outputCount)
{
    // At least 1, because remainders are taken by it.
    mBlockFrames = std::max(blockFrames, 1);
    mSamples.assign(static_cast<size_t>(mBlockFrames) * (inputCount + outputCount), 0.0f);
    mInputs.clear();
    mOutputs.clear();
    // These pointers hold only until mSamples is assigned again.
    for (int channel = 0; channel < inputCount + outputCount; ++channel)
        (channel < inputCount ? mInputs : mOutputs).push_back(&mSamples[static_cast<size_t>(channel) * mBlockFrames]);
    Restart(callbackFrames);
}

void DReblocker::Restart(int callbackFrames)
{
    mFilled = 0;
    // 100 frames in blocks of 64 leave 36, so buffering starts at once; 128 leave 0 and pass
    // through.
    mBuffering = callbackFrames % mBlockFrames != 0;
    ClearOutput();
}

void DReblocker::StartBuffering()
{
    // The last block has been played already.
    ClearOutput();
    mBuffering = true;
}

void DReblocker::TakeInput(const float* const* inputs, int inputCount, int offset, int count)
{
    for (int channel = 0; channel < inputCount; ++channel)
        std::copy_n(inputs[channel] + offset, count, mInputs[channel] + mFilled);
}

void DReblocker::GiveOutput(float* const* outputs, int outputCount, int offset, int count) const
{
    for (int channel = 0; channel < outputCount; ++channel)
        std::copy_n(mOutputs[channel] + mFilled, count, outputs[channel] + offset);
}

void DReblocker::ClearOutput()
{
    for (float* channel : mOutputs)
        std::fill_n(channel, BlockFrames(), 0.0f);
}

} // namespace marrowfen
