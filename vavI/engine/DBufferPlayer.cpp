/*
 * Mixes a shared sample array into successive blocks, with the position carrying both the delay
 * and the progress.
 */
#include "engine/DBufferPlayer.h"

#include "dsp/TBuffer.h"

#include <algorithm>

namespace marrowfen {

DBufferPlayer::DBufferPlayer(std::shared_ptr<const int16_t[]> samples, int length)
    : mSamples(std::move(samples)), mLength(length)
{
}

void DBufferPlayer::Render(TDSP::TBuffer& output, float gain)
{
    const int64_t blockFrames = output.GetSize();
    // From -100 with blocks of 64, the first block only moves to -36; the second skips 36 frames
    // and mixes 28.
    const int64_t delay = std::clamp<int64_t>(-mPosition, 0, blockFrames);
    mPosition += delay;

    const int64_t frames = std::min(blockFrames - delay, mLength - mPosition);
    if (frames <= 0)
        return;
    output.MixInInt16(mSamples.get(), gain, static_cast<unsigned>(frames), static_cast<unsigned>(delay),
                      static_cast<unsigned>(mPosition));
    mPosition += frames;
}

} // namespace marrowfen
