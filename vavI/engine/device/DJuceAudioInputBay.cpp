/*
 * Copies the chosen device channels into two buffers of its own and lends them to the graph
 * through export ports. Init sizes the buffers, SetAudioData fills them, and the next Process
 * publishes them.
 */
#include "engine/device/DJuceAudioInputBay.h"

#include "dsp/TBuffer.h"
#include "engine/DLooperBay.h"

#include <algorithm>
#include <utility>

namespace marrowfen {

DJuceAudioInputBay::DJuceAudioInputBay(std::string_view name) : DBay(name)
{
    AddPort(mExport1);
    AddPort(mExport2);
}

DJuceAudioInputBay::~DJuceAudioInputBay() = default;

void DJuceAudioInputBay::Init(const DMessagePtr& settings)
{
    Release();
    mFrameCount = DEngineSettings::From(settings).maxFrames;
    mBuffer1 = TDSP::TBuffer::Create(mFrameCount, kEngineSampleRate, "DJuceAudioInputBuffer1");
    mBuffer2 = TDSP::TBuffer::Create(mFrameCount, kEngineSampleRate, "DJuceAudioInputBuffer2");
}

void DJuceAudioInputBay::Release()
{
    // The ports were handed bare pointers, so they let go before the buffers are freed.
    mExport1.SetBuffer(nullptr, 0);
    mExport2.SetBuffer(nullptr, 0);
    mBuffer1.reset();
    mBuffer2.reset();
    mFrameCount = 0;
    mCapturedChannels = 0;
}

void DJuceAudioInputBay::SetAudioData(const float* const* inputs, int inputCount, int frames)
{
    // After Release the limit is 0, so a block with frames throws before it reaches a freed
    // buffer.
    if (frames > mFrameCount)
        throw DException("DJuceAudioInputBay::SetAudioData has more frames than the graph. JuceFrameCount=" +
                         std::to_string(frames) + " mFrameCount=" + std::to_string(mFrameCount) + " ");

    // Read once: another thread may change it before the indexing below.
    const int first = mFirstChannel;
    // With 4 inputs in stereo, a first channel of 3 leaves one to capture, and 5 leaves none.
    mCapturedChannels = first < 0 ? 0 : std::clamp(inputCount - first, 0, mStereo ? 2 : 1);
    if (mCapturedChannels > 0)
        mBuffer1->CopyFromFloats(inputs[first], frames);
    if (mCapturedChannels > 1)
        mBuffer2->CopyFromFloats(inputs[first + 1], frames);
    mBlockFrames = frames;
}

void DJuceAudioInputBay::Process()
{
    // Taking the count clears it, so no block is published twice.
    const int channels = std::exchange(mCapturedChannels, 0);
    if (channels == 0)
        return PublishSilence();
    mExport1.SetBuffer(mBuffer1.get(), mBlockFrames);
    mExport2.SetBuffer((channels > 1 ? mBuffer2 : mBuffer1).get(), mBlockFrames);
}

/// Also while suspended: otherwise the last block captured would buzz through a whole mix-down.
void DJuceAudioInputBay::PublishSilence()
{
    // Without a looper bay both ports get null.
    TDSP::TBuffer* silence = HasLooperBay() ? GetLooperBay()->GetZeroBuffer() : nullptr;
    mExport1.SetWholeBuffer(silence);
    mExport2.SetWholeBuffer(silence);
}

} // namespace marrowfen
