#pragma once

#include <algorithm>
#include <atomic>
#include <vector>

namespace marrowfen {

/// Turns callbacks of any size into blocks of one size.
///
/// While every callback holds whole blocks, they pass straight through. From the first one that does not, the output
/// runs one block late, whatever sizes follow.
class DReblocker {
public:
    /// Makes room, and starts afresh for callbacks of that size.
    void Prepare(int blockFrames, int callbackFrames, int inputCount, int outputCount);
    /// Starts afresh for callbacks of another size, in the room that Prepare made. Allocates nothing.
    void Restart(int callbackFrames);

    int BlockFrames() const { return mBlockFrames; }
    /// The frames by which the output is late.
    int Latency() const { return mBuffering ? BlockFrames() : 0; }

    /// Calls `processBlock(inputs, inputCount, outputs, outputCount)` for each block that is complete, with cleared
    /// outputs. Channels beyond those prepared for are left alone. Allocates nothing.
    template <class Function>
    void Process(const float* const* inputs, int inputCount, float* const* outputs, int outputCount, int frames,
                 Function processBlock)
    {
        inputCount = std::min(inputCount, static_cast<int>(mInputs.size()));
        outputCount = std::min(outputCount, static_cast<int>(mOutputs.size()));
        if (frames % mBlockFrames != 0 && !mBuffering)
            StartBuffering();

        for (int done = 0; done < frames;) {
            const int count = std::min(frames - done, mBlockFrames - mFilled);
            TakeInput(inputs, inputCount, done, count);
            if (mBuffering)
                GiveOutput(outputs, outputCount, done, count);
            mFilled = (mFilled + count) % mBlockFrames;
            if (mFilled == 0) {
                ClearOutput();
                processBlock(mInputs.data(), inputCount, mOutputs.data(), outputCount);
            }
            if (!mBuffering)
                GiveOutput(outputs, outputCount, done, count);
            done += count;
        }
    }

private:
    void StartBuffering();
    void TakeInput(const float* const* inputs, int inputCount, int offset, int count);
    void GiveOutput(float* const* outputs, int outputCount, int offset, int count) const;
    void ClearOutput();

    std::vector<float> mSamples;
    std::vector<float*> mInputs;
    std::vector<float*> mOutputs;
    std::atomic<int> mBlockFrames = 1;
    int mFilled = 0;
    std::atomic<bool> mBuffering = false;
};

} // namespace marrowfen
