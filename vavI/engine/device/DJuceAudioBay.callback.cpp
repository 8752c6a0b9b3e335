// What runs on the device's thread.

#include "engine/device/DJuceAudioBay.h"

#include "dsp/TBuffer.h"
#include "foundation/DException.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace marrowfen {

namespace {

/// A device may fall behind its clock, as a server that the machine kept waiting does, and catch up in a burst; this
/// much, and the bursts that refill its buffers, still counts as keeping time.
constexpr double kClockCreditFrames = 44100;
constexpr int kClockSlackCallbacks = 4;

} // namespace

void DJuceAudioBay::audioDeviceIOCallback(const float* const* inputs, int inputCount, float* const* outputs,
                                          int outputCount, int frames)
{
    const DCallbackTimes::Timing timing(mCallbackTimes.get());
    // The device plays whatever its buffers hold, also on channels and in blocks that we leave out.
    for (int channel = 0; channel < outputCount; ++channel)
        std::fill_n(outputs[channel], frames, 0.0f);
    if (!mRunning || !KeepsTime(frames))
        return;

    ++mCallbackMark;
    FollowCallbackSize(frames);
    FollowDeviceLatencies();
    if (mReblocking)
        mReblocker.Process(inputs, inputCount, outputs, outputCount, frames,
                           [this](auto... block) { RunBlock(block...); });
    else
        RunBlock(inputs, inputCount, outputs, outputCount);
    ++mCallbackMark;
}

/// The graph runs at the device's pace: a block for each callback, of its size, as long as the graph has room for it.
/// A server may change the size at any time. The tree's requests read the block's length from here, so they need not
/// be passed again.
void DJuceAudioBay::FollowCallbackSize(int frames)
{
    if (frames == mCallbackFrames)
        return;
    mCallbackFrames = frames;
    mRunningFrames = frames;
    const bool reblock = frames > mGraphFrames;
    if (reblock)
        mReblocker.Restart(frames);
    mReblocking = reblock;
    mBlockFrames = reblock ? mGraphFrames.load() : frames;
}

/// A server tells the new latencies of its ports when it will, mostly some cycles after a change of size, and a device
/// reads them without a call to the server; so each callback takes up those in force, and each take is placed by them.
void DJuceAudioBay::FollowDeviceLatencies()
{
    if (DAudioDevice* device = mCallbackDevice)
        ReadLatencies(*device);
}

/// A device keeps time: its blocks add up to the time that has passed, give or take a catch-up. One whose server has
/// gone may answer every read at once, and the song would race on in silence; such a device has lost its clock, and
/// the transports stay where they were until the device is taken up again.
bool DJuceAudioBay::KeepsTime(int frames)
{
    if (mRacing)
        return false;
    const auto now = std::chrono::steady_clock::now();
    const double earned = std::chrono::duration<double>(now - mLastClockCheck).count() * kEngineSampleRate;
    mLastClockCheck = now;
    mClockCredit = std::min(mClockCredit + earned, kClockCreditFrames + kClockSlackCallbacks * frames) - frames;
    mRacing = mClockCredit < 0;
    return !mRacing;
}

void DJuceAudioBay::RunBlock(const float* const* inputs, int inputCount, float* const* outputs, int outputCount)
{
    if (!Capture(inputs, inputCount))
        return;

    mBlockOutputs = outputs;
    mBlockOutputCount = outputCount;
    try {
        ProcessBlock(std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::duration<double>(mBlockFrames / kEngineSampleRate)));
    } catch (const DException&) {
        // The looper bay has reported it, and will stop this driver.
    }
    mBlockOutputCount = 0;
}

/// False while the graph is set up for another block size.
bool DJuceAudioBay::Capture(const float* const* inputs, int inputCount)
{
    try {
        mInputBay.SetAudioData(inputs, inputCount, mBlockFrames);
        return true;
    } catch (const DException& error) {
        if (!std::exchange(mRefusalReported, true)) {
            DException::Log(error);
            DException::Report(error);
        }
        return false;
    }
}

void DJuceAudioBay::PropagateRequest()
{
    mOutput1.RequestFromSource(DBlockFrames(mBlockFrames));
    mOutput2.RequestFromSource(DBlockFrames(mBlockFrames));
}

void DJuceAudioBay::Process()
{
    if (!mOutput1.ReadBuffer() || !mOutput2.ReadBuffer())
        return;
    const int first = mOutputChannel;
    Play(mOutput1, first);
    Play(mOutput2, first + 1);
    mFramesDelivered += mBlockFrames;
}

void DJuceAudioBay::Play(const DAudioPort& port, int channel) const
{
    if (channel < 0 || channel >= mBlockOutputCount || !port.HasData())
        return;
    const TDSP::TBuffer& signal = *port.ReadBuffer();
    const int frames = std::min({port.ReadFrameCount(), static_cast<int>(signal.GetSize()), mBlockFrames.load()});
    signal.CopyToFloats(mBlockOutputs[channel], frames);
}

} // namespace marrowfen
