/*
 * Creates the FFTW-backed transform behind the abstract interface and turns the exponent into a
 * size: 10 gives 1024 points.
 */
#include "dsp/TFourierTransform.h"

#include "dsp/TFourierTransformVDSP.h"

namespace TDSP {

std::unique_ptr<TFourierTransform> TFourierTransform::Create(unsigned log2Size, const std::string& name)
{
    return std::make_unique<TFourierTransformVDSP>(log2Size, name);
}

TFourierTransform::TFourierTransform(unsigned log2Size, const std::string& name)
    : TDSPObject(name), mSize(1u << log2Size)
{
}

} // namespace TDSP
