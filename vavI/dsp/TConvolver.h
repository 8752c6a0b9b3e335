#pragma once

#include "dsp/TFourierTransform.h"

namespace TDSP {

/// Convolves a signal with an impulse response, without latency, in one transform a block (overlap-save).
///
/// Blocks may have any length, but a short one costs as much as one of the size given at creation, and a longer one
/// is cut into such. So where the length varies, create the convolver for the short blocks. Convolvers of the same
/// impulse share its spectra, and those of one transform size share its plans.
class TConvolver : public TDSPObject {
public:
    /// An impulse shorter than the block gives a TConvolver, any other a TPartitionedConvolver, which is the only one
    /// to use `partitionSize`. The impulse is copied.
    static std::unique_ptr<TConvolver> Create(const TBuffer& impulse, unsigned blockSize, unsigned partitionSize,
                                              const std::string& name = {});

    TConvolver(const TBuffer& impulse, unsigned blockSize, const std::string& name = {});

    void Reset() override { mSaved->Clear(); }

    /// The output may be the input.
    virtual void Process(const TBuffer& input, TBuffer& output);

protected:
    /// For a subclass that keeps its own spectra, and overrides both Reset and Process.
    explicit TConvolver(const std::string& name);

    /// The spectrum of impulse[first, end), scaled so that its product with a signal's spectrum transforms back to
    /// their plain convolution.
    static std::unique_ptr<TComplexBuffer> TransformImpulse(TFourierTransform& fft, const TBuffer& impulse,
                                                            unsigned first, unsigned end);

private:
    void ProcessRange(const TBuffer& input, TBuffer& output, unsigned offset, unsigned frames);

    std::unique_ptr<TFourierTransform> mFft;
    std::shared_ptr<const TComplexBuffer> mImpulseSpectrum;
    std::unique_ptr<TComplexBuffer> mSpectrum;
    std::unique_ptr<TBuffer> mWork;
    /// The latest input, as long as the impulse.
    std::unique_ptr<TBuffer> mSaved;
};

} // namespace TDSP
