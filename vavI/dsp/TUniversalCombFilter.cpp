/*
 * Cuts a block into chunks no longer than the delay; for each, it reads the delayed samples, mixes
 * them with the input as the mode asks, and writes the line. The work happens in two chunk
 * buffers, so the output may be the input.
 */
#include "dsp/TUniversalCombFilter.h"

#include <algorithm>

namespace TDSP {

namespace {

constexpr float kGain = 0.5f;

} // namespace

std::unique_ptr<TUniversalCombFilter> TUniversalCombFilter::Create(CombMode mode, unsigned delay, unsigned blockSize,
                                                                   const std::string& name)
{
    return std::make_unique<TUniversalCombFilter>(mode, delay, blockSize, name);
}

// Each size builds on the one before, so the members must stay declared in this order. A delay of
// 517 with blocks of 64 gives a line of 581 samples.
TUniversalCombFilter::TUniversalCombFilter(CombMode mode, unsigned delay, unsigned blockSize, const std::string& name)
    : TDSPObject(name, "TUniversalCombFilter"),
      mMode(mode),
      mDelay(std::max(delay, 1u)),
      mChunkSize(std::clamp(blockSize, 1u, mDelay)),
      mLine(mDelay + mChunkSize, kNominalSampleRate, Interpolation::None, "Comb Delay Line"),
      mInputChunk(TBuffer::Create(mChunkSize, kNominalSampleRate, "Input Chunk")),
      mOutputChunk(TBuffer::Create(mChunkSize, kNominalSampleRate, "Output Chunk"))
{
}

void TUniversalCombFilter::Process(const TBuffer& input, TBuffer& output)
{
    // With a delay of 3, a block of 8 runs as chunks of 3, 3 and 2.
    for (unsigned offset = 0; offset < input.GetSize(); offset += mChunkSize) {
        const unsigned frames = std::min(mChunkSize, input.GetSize() - offset);
        mInputChunk->SetLength(frames);
        mOutputChunk->SetLength(frames);
        mInputChunk->CopyRange(input, offset, offset + frames, 0);
        ProcessChunk();
        output.CopyRange(*mOutputChunk, 0, frames, offset);
    }
}

void TUniversalCombFilter::ProcessChunk()
{
    TBuffer& in = *mInputChunk;
    TBuffer& out = *mOutputChunk;
    // The line doesn't hold this chunk yet, so the distance is shorter by its length: 517 - 64 =
    // 453.
    mLine.Read(out, mDelay - out.GetSize());
    out.FlushDenormals();
    switch (mMode) {
    case CombMode::Feedforward:
        out.MultiplyScalarAdd(out, kGain, in);
        return mLine.Write(in);
    case CombMode::Feedback:
        out.MultiplyScalarAdd(out, kGain, in);
        return mLine.Write(out);
    case CombMode::Allpass:
        // The order matters: the output needs the input already reduced, and that is also what the
        // line stores. An impulse of 1 gives 0.5 at once and, one delay later, 1 - 0.5 * 0.5 =
        // 0.75.
        in.AddScaled(out, -kGain);
        out.AddScaled(in, kGain);
        return mLine.Write(in);
    }
}

} // namespace TDSP
