#pragma once

#include "dsp/TConvolver.h"
#include "dsp/TFifoBuffer.h"

#include <vector>

namespace TDSP {

/// Convolves with a long impulse by cutting it into equal partitions.
///
/// With a partition size of 0 the partitions are one block long and there is no latency. With a size of its own the
/// signal is gathered into partitions, whose work is spread over the blocks in between: blocks must then be no longer
/// than a partition, and the output lags by one partition, or by two when blocks are shorter than that.
class TPartitionedConvolver final : public TConvolver {
public:
    TPartitionedConvolver(const TBuffer& impulse, unsigned blockSize, unsigned partitionSize,
                          const std::string& name = {});

    void Reset() override;
    void Process(const TBuffer& input, TBuffer& output) override;

private:
    /// Spectra side by side in one array, each its real parts and then its imaginary ones, so that the sums of a block
    /// run through memory in order rather than after a chain of pointers for each.
    class Spectra {
    public:
        Spectra(unsigned count, unsigned bins);

        float* Real(unsigned index) { return mValues.data() + 2 * size_t{mStride} * index; }
        const float* Real(unsigned index) const { return mValues.data() + 2 * size_t{mStride} * index; }
        float* Imaginary(unsigned index) { return Real(index) + mStride; }
        const float* Imaginary(unsigned index) const { return Real(index) + mStride; }
        void Clear();

    private:
        unsigned mStride;
        std::vector<float> mValues;
    };

    std::unique_ptr<Spectra> TransformPartitions(const TBuffer& impulse) const;
    void ProcessAtOnce(const TBuffer& input, TBuffer& output, unsigned offset, unsigned frames);
    void ProcessThroughFifos(const TBuffer& input, TBuffer& output);
    void AdvanceFifoWork(unsigned partitions);
    void StartPartition();
    void AddProducts(unsigned first, unsigned end);
    void TransformNewest();
    /// Where the spectrum of the input partition that meets impulse partition `index` lies: 0 is the newest.
    unsigned InputSlot(unsigned index) const { return (mNewest + index) % mPartitionCount; }
    unsigned GetNewestOffset() const { return mPartitionFft->GetSize() - mPartitionSize; }

    unsigned mPartitionSize;
    std::unique_ptr<TFourierTransform> mPartitionFft;
    unsigned mPartitionCount;
    unsigned mBins;
    std::shared_ptr<const Spectra> mImpulse;
    /// The spectra of the latest input partitions, a ring whose newest is at mNewest.
    Spectra mInput;
    unsigned mNewest = 0;
    Spectra mProduct;
    Spectra mSum;
    /// Zeros, then the previous input partition, then the newest.
    std::unique_ptr<TBuffer> mHistory;
    std::unique_ptr<TBuffer> mResult;
    /// How many samples of the newest partition have arrived, when there are no FIFOs.
    unsigned mFilled = 0;

    std::unique_ptr<TFifoBuffer> mInputFifo;
    std::unique_ptr<TFifoBuffer> mOutputFifo;
    std::unique_ptr<TBuffer> mFifoBlock;
    std::unique_ptr<TBuffer> mFinishedBlock;
    /// How many products are in the sum, when there are FIFOs.
    unsigned mPartitionIndex = 0;
};

} // namespace TDSP
