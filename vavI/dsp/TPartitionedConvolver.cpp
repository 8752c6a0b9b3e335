/*
 * Convolves a signal with a long impulse in the frequency domain, partition by partition. Input
 * partitions are transformed into a ring of spectra, multiplied with the impulse's spectra, summed
 * and brought back by one inverse transform, of which only the last partition's worth of samples
 * is kept. Without FIFOs, Process answers each piece at once and refines the newest partition as
 * it fills. With them, whole partitions are gathered and AdvanceFifoWork spreads the products over
 * the following calls. StartPartition must come before a new partition's samples are stored.
 */
#include "dsp/TPartitionedConvolver.h"

#include "dsp/SharedImpulseSpectra.h"

#include <algorithm>
#include <bit>

namespace TDSP {

namespace {

/// Each part of a spectrum starts a whole number of the widest vectors after the last, so that none shares a vector
/// with another.
constexpr unsigned kFloatsInAVector = 8;

// Rounds up, so 1000 samples in partitions of 256 make 4. An empty impulse still counts as one,
// which keeps the ring's modulo from dividing by zero.
unsigned PartitionCount(unsigned impulseSize, unsigned partitionSize)
{
    return std::max((impulseSize + partitionSize - 1) / partitionSize, 1u);
}

} // namespace

// The stride rounds the bins up to a multiple of eight: 513 bins take 520 floats for the real
// parts and as many for the imaginary ones.
TPartitionedConvolver::Spectra::Spectra(unsigned count, unsigned bins)
    : mStride((bins + kFloatsInAVector - 1) / kFloatsInAVector * kFloatsInAVector), mValues(2 * size_t{mStride} * count)
{
}

void TPartitionedConvolver::Spectra::Clear()
{
    std::ranges::fill(mValues, 0.0f);
}

// The transform spans at least two partitions: 256 gives an order of 9, or 512 points, and 300
// gives 10, or 1024. TransformPartitions runs inside this list and reads the size, transform,
// count and bins, so those members must stay declared before mImpulse.
TPartitionedConvolver::TPartitionedConvolver(const TBuffer& impulse, unsigned blockSize, unsigned partitionSize,
                                             const std::string& name)
    : TConvolver(name),
      mPartitionSize(partitionSize != 0 ? partitionSize : std::max(blockSize, 1u)),
      mPartitionFft(TFourierTransform::Create(1 + std::bit_width(mPartitionSize - 1), "fft")),
      mPartitionCount(PartitionCount(impulse.GetSize(), mPartitionSize)),
      mBins(mPartitionFft->GetBinCount()),
      mImpulse(
          SharedImpulseSpectra<Spectra>::Get(impulse, mPartitionSize, [&] { return TransformPartitions(impulse); })),
      mInput(mPartitionCount, mBins),
      mProduct(1, mBins),
      mSum(1, mBins)
{
    const float sampleRate = impulse.GetSampleRate();
    mHistory = TBuffer::Create(mPartitionFft->GetSize(), sampleRate, "mHistory");
    mResult = TBuffer::Create(mPartitionFft->GetSize(), sampleRate, "mResult");
    if (partitionSize != 0) {
        mInputFifo = TFifoBuffer::Create(mPartitionSize);
        mOutputFifo = TFifoBuffer::Create(mPartitionSize);
        mFifoBlock = TBuffer::Create(mPartitionSize, sampleRate, "mFifoBuffer");
        mFinishedBlock = TBuffer::Create(mPartitionSize, sampleRate, "mFinishedBlock");
    }
    // Has to come last, since it clears the buffers made above and writes to the output FIFO.
    Reset();
}

std::unique_ptr<TPartitionedConvolver::Spectra> TPartitionedConvolver::TransformPartitions(const TBuffer& impulse) const
{
    auto spectra = std::make_unique<Spectra>(mPartitionCount, mBins);
    for (unsigned index = 0; index < mPartitionCount; ++index) {
        const unsigned first = index * mPartitionSize;
        // The last partition may be short: with 1000 samples and partitions of 256 it covers 768
        // to 1000.
        const unsigned end = std::min(first + mPartitionSize, impulse.GetSize());
        const auto spectrum = TransformImpulse(*mPartitionFft, impulse, first, end);
        std::copy_n(spectrum->GetReal().GetData(), mBins, spectra->Real(index));
        std::copy_n(spectrum->GetImaginary().GetData(), mBins, spectra->Imaginary(index));
    }
    return spectra;
}

void TPartitionedConvolver::Reset()
{
    mInput.Clear();
    mNewest = 0;
    mSum.Clear();
    mHistory->Clear();
    mFilled = 0;
    // With the spectra cleared, blocks that come before the first full partition work through
    // silence and queue a second silent partition behind the one written below. That is the second
    // partition of lag when blocks are short.
    mPartitionIndex = 0;
    if (mInputFifo) {
        mInputFifo->Reset();
        mOutputFifo->Reset();
        mFinishedBlock->Clear();
        mOutputFifo->Write(*mFinishedBlock);
    }
}

void TPartitionedConvolver::Process(const TBuffer& input, TBuffer& output)
{
    // Also keeps ProcessThroughFifos from dividing by a block size of zero.
    if (input.GetSize() == 0)
        return;
    if (mInputFifo)
        return ProcessThroughFifos(input, output);

    for (unsigned offset = 0; offset < input.GetSize();) {
        // A piece never crosses a partition's end: with partitions of 256 and 200 samples already
        // in, a block of 300 goes as 56 and then 244.
        const unsigned frames = std::min(input.GetSize() - offset, mPartitionSize - mFilled);
        ProcessAtOnce(input, output, offset, frames);
        offset += frames;
    }
}

// The older partitions' share is known before the newest begins, and is summed once. The newest is transformed as
// far as it has arrived, with silence for the rest.
void TPartitionedConvolver::ProcessAtOnce(const TBuffer& input, TBuffer& output, unsigned offset, unsigned frames)
{
    if (mFilled == 0) {
        StartPartition();
        AddProducts(1, mPartitionCount);
    }
    const unsigned start = GetNewestOffset() + mFilled;
    mHistory->CopyRange(input, offset, offset + frames, start);
    TransformNewest();
    // The total goes to mProduct and mSum stays as it was, because the next piece transforms a
    // fuller newest partition and must add it to the older ones afresh.
    TComplexBuffer::MultiplyAdd(mImpulse->Real(0), mImpulse->Imaginary(0), mInput.Real(mNewest),
                                mInput.Imaginary(mNewest), mSum.Real(0), mSum.Imaginary(0), mProduct.Real(0),
                                mProduct.Imaginary(0), mBins);
    mPartitionFft->InverseFromArrays(mProduct.Real(0), mProduct.Imaginary(0), mResult->GetData());
    output.CopyRange(*mResult, start, start + frames, offset);
    mFilled = (mFilled + frames) % mPartitionSize;
}

void TPartitionedConvolver::ProcessThroughFifos(const TBuffer& input, TBuffer& output)
{
    mInputFifo->Write(input);
    if (mInputFifo->Read(*mFifoBlock)) {
        // Blocks that have grown longer can bring the next partition before the work on the last one is done.
        if (mPartitionIndex > 0)
            AdvanceFifoWork(mPartitionCount);
        StartPartition();
        mHistory->CopyRange(*mFifoBlock, 0, mPartitionSize, GetNewestOffset());
        TransformNewest();
        mPartitionIndex = 0;
    }

    // Aims to finish a call before the next partition is due. Partitions of 1024 and blocks of 128
    // leave 8 - 1 = 7 calls, so 20 products go 3 at a time. The lower limit of 2 keeps the divisor
    // at 1 or more.
    const unsigned blocksToShare = std::max(mPartitionSize / input.GetSize(), 2u) - 1;
    AdvanceFifoWork((mPartitionCount + blocksToShare - 1) / blocksToShare);
    if (!mOutputFifo->Read(output))
        output.Clear();
}

void TPartitionedConvolver::AdvanceFifoWork(unsigned partitions)
{
    // The work is already finished and queued, and going on would write the same partition twice.
    if (mPartitionIndex == mPartitionCount)
        return;
    const unsigned end = std::min(mPartitionIndex + partitions, mPartitionCount);
    AddProducts(mPartitionIndex, end);
    mPartitionIndex = end;
    if (end == mPartitionCount) {
        mPartitionFft->InverseFromArrays(mSum.Real(0), mSum.Imaginary(0), mResult->GetData());
        mFinishedBlock->CopyRange(*mResult, GetNewestOffset(), mResult->GetSize(), 0);
        mOutputFifo->Write(*mFinishedBlock);
    }
}

void TPartitionedConvolver::StartPartition()
{
    // The oldest spectrum's place takes the newest.
    mNewest = (mNewest + mPartitionCount - 1) % mPartitionCount;
    const unsigned newest = GetNewestOffset();
    mHistory->CopyRange(*mHistory, newest, mHistory->GetSize(), newest - mPartitionSize);
    mHistory->ClearRange(newest, mHistory->GetSize());
    mSum.Clear();
}

void TPartitionedConvolver::AddProducts(unsigned first, unsigned end)
{
    float* const real = mSum.Real(0);
    float* const imaginary = mSum.Imaginary(0);
    // Impulse partition `index` meets the input from that many partitions ago. The products add up
    // in mSum, so calls over adjoining ranges give the same total as one.
    for (unsigned index = first; index < end; ++index) {
        const unsigned slot = InputSlot(index);
        TComplexBuffer::MultiplyAdd(mImpulse->Real(index), mImpulse->Imaginary(index), mInput.Real(slot),
                                    mInput.Imaginary(slot), real, imaginary, real, imaginary, mBins);
    }
}

void TPartitionedConvolver::TransformNewest()
{
    mPartitionFft->ForwardToArrays(mHistory->GetData(), mInput.Real(mNewest), mInput.Imaginary(mNewest));
}

} // namespace TDSP
