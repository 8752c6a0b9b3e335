/*
 * Declares forward and inverse transforms, real and complex, over buffers or split real and
 * imaginary arrays, with the library's state kept behind a pointer.
 */
#pragma once

#include "dsp/TFourierTransform.h"

namespace TDSP {

/// The transform on the platform's FFT library, which here is FFTW.
class TFourierTransformVDSP final : public TFourierTransform {
public:
    explicit TFourierTransformVDSP(unsigned log2Size, const std::string& name = {});
    // Setup is incomplete here and unique_ptr can delete only a complete type, so the destructor
    // has to be defined where Setup is.
    ~TFourierTransformVDSP() override;

    void Forward(const TBuffer& input, TComplexBuffer& output) override;
    void Inverse(const TComplexBuffer& input, TBuffer& output) override;
    void ForwardToArrays(const float* input, float* real, float* imaginary) override;
    void InverseFromArrays(const float* real, const float* imaginary, float* output) override;
    void ForwardComplex(const TComplexBuffer& input, TComplexBuffer& output) override;
    void InverseComplex(const TComplexBuffer& input, TComplexBuffer& output) override;

private:
    struct Setup;

    std::unique_ptr<Setup> mSetup;
};

} // namespace TDSP
