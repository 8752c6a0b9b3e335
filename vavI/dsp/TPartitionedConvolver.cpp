#include "dsp/TPartitionedConvolver.h"

#include <algorithm>
#include <bit>

namespace TDSP {

TPartitionedConvolver::TPartitionedConvolver(const TBuffer& impulse, unsigned blockSize, unsigned partitionSize,
                                             const std::string& name)
    : TConvolver(name),
      mPartitionSize(partitionSize != 0 ? partitionSize : std::max(blockSize, 1u)),
      mPartitionFft(TFourierTransform::Create(1 + std::bit_width(mPartitionSize - 1), "fft"))
{
    const float sampleRate = impulse.GetSampleRate();
    const unsigned bins = mPartitionFft->GetBinCount();
    for (unsigned first = 0; first < std::max(impulse.GetSize(), 1u); first += mPartitionSize) {
        const unsigned end = std::min(first + mPartitionSize, impulse.GetSize());
        mImpulsePartitions.push_back(TransformImpulse(*mPartitionFft, impulse, first, end));
        mInputSpectra.push_back(TComplexBuffer::Create(bins, sampleRate, "mComplexInput"));
    }
    mProduct = TComplexBuffer::Create(bins, sampleRate, "mProduct");
    mSum = TComplexBuffer::Create(bins, sampleRate, "mSum");
    mHistory = TBuffer::Create(mPartitionFft->GetSize(), sampleRate, "mHistory");
    mResult = TBuffer::Create(mPartitionFft->GetSize(), sampleRate, "mResult");
    if (partitionSize != 0) {
        mInputFifo = TFifoBuffer::Create(mPartitionSize);
        mOutputFifo = TFifoBuffer::Create(mPartitionSize);
        mFifoBlock = TBuffer::Create(mPartitionSize, sampleRate, "mFifoBuffer");
        mFinishedBlock = TBuffer::Create(mPartitionSize, sampleRate, "mFinishedBlock");
    }
    Reset();
}

void TPartitionedConvolver::Reset()
{
    for (auto& spectrum : mInputSpectra)
        spectrum->Clear();
    mSum->Clear();
    mHistory->Clear();
    mFilled = 0;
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
    if (input.GetSize() == 0)
        return;
    if (mInputFifo)
        return ProcessThroughFifos(input, output);

    for (unsigned offset = 0; offset < input.GetSize();) {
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
        AddProducts(1, GetPartitionCount());
    }
    const unsigned start = GetNewestOffset() + mFilled;
    mHistory->CopyRange(input, offset, offset + frames, start);
    mPartitionFft->Forward(*mHistory, *mInputSpectra[0]);
    mProduct->MultiplyAdd(*mImpulsePartitions[0], *mInputSpectra[0], *mSum);
    mPartitionFft->Inverse(*mProduct, *mResult);
    output.CopyRange(*mResult, start, start + frames, offset);
    mFilled = (mFilled + frames) % mPartitionSize;
}

void TPartitionedConvolver::ProcessThroughFifos(const TBuffer& input, TBuffer& output)
{
    const unsigned count = GetPartitionCount();
    mInputFifo->Write(input);
    if (mInputFifo->Read(*mFifoBlock)) {
        // Blocks that have grown longer can bring the next partition before the work on the last one is done.
        if (mPartitionIndex > 0)
            AdvanceFifoWork(count);
        StartPartition();
        mHistory->CopyRange(*mFifoBlock, 0, mPartitionSize, GetNewestOffset());
        mPartitionFft->Forward(*mHistory, *mInputSpectra[0]);
        mPartitionIndex = 0;
    }

    const unsigned blocksToShare = std::max(mPartitionSize / input.GetSize(), 2u) - 1;
    AdvanceFifoWork((count + blocksToShare - 1) / blocksToShare);
    if (!mOutputFifo->Read(output))
        output.Clear();
}

void TPartitionedConvolver::AdvanceFifoWork(unsigned partitions)
{
    const unsigned count = GetPartitionCount();
    if (mPartitionIndex == count)
        return;
    const unsigned end = std::min(mPartitionIndex + partitions, count);
    AddProducts(mPartitionIndex, end);
    mPartitionIndex = end;
    if (end == count) {
        mPartitionFft->Inverse(*mSum, *mResult);
        mFinishedBlock->CopyRange(*mResult, GetNewestOffset(), mResult->GetSize(), 0);
        mOutputFifo->Write(*mFinishedBlock);
    }
}

void TPartitionedConvolver::StartPartition()
{
    std::rotate(mInputSpectra.begin(), mInputSpectra.end() - 1, mInputSpectra.end());
    const unsigned newest = GetNewestOffset();
    mHistory->CopyRange(*mHistory, newest, mHistory->GetSize(), newest - mPartitionSize);
    mHistory->ClearRange(newest, mHistory->GetSize());
    mSum->Clear();
}

void TPartitionedConvolver::AddProducts(unsigned first, unsigned end)
{
    for (unsigned i = first; i < end; ++i)
        mSum->MultiplyAdd(*mImpulsePartitions[i], *mInputSpectra[i], *mSum);
}

} // namespace TDSP
