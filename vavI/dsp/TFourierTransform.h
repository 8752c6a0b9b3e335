#pragma once

#include "dsp/TComplexBuffer.h"

namespace TDSP {

/// A Fourier transform of N = 2^log2Size points, at least 2. The forward transforms divide by N and the inverse ones
/// don't, so a full-scale cosine shows as 0.5 in its bin. A real signal's spectrum has N/2 + 1 bins.
class TFourierTransform : public TDSPObject {
public:
    static std::unique_ptr<TFourierTransform> Create(unsigned log2Size, const std::string& name = {});

    unsigned GetSize() const { return mSize; }
    unsigned GetBinCount() const { return mSize / 2 + 1; }

    virtual void Forward(const TBuffer& input, TComplexBuffer& output) = 0;
    virtual void Inverse(const TComplexBuffer& input, TBuffer& output) = 0;
    /// The same for spectra that lie in arrays of their own: GetBinCount() real parts and as many imaginary ones.
    virtual void ForwardToArrays(const float* input, float* real, float* imaginary) = 0;
    virtual void InverseFromArrays(const float* real, const float* imaginary, float* output) = 0;
    virtual void ForwardComplex(const TComplexBuffer& input, TComplexBuffer& output) = 0;
    virtual void InverseComplex(const TComplexBuffer& input, TComplexBuffer& output) = 0;

protected:
    TFourierTransform(unsigned log2Size, const std::string& name);

private:
    unsigned mSize;
};

} // namespace TDSP
