/*
 * Does complex arithmetic on separate arrays of real and imaginary parts. Sums and scalings go to
 * the two TBuffers one after the other, since the parts don't mix there, while products need both
 * parts of a bin at once and have loops of their own. Arithmetic takes its length from the
 * destination, and the conversions to plain buffers take theirs from the source.
 */
#include "dsp/TComplexBuffer.h"

#include "dsp/Processor.h"
#include "dsp/SampleLoops.h"

#include <cmath>

namespace TDSP {

namespace {

/// Each pass reads its own samples before it writes them, so the sum may be one of the terms; the compiler would check
/// every pair of the eight streams for overlap without being told.
TDSP_VECTOR_KERNEL void MultiplyAddWide(const float* aReal, const float* aImaginary, const float* bReal,
                                        const float* bImaginary, const float* cReal, const float* cImaginary,
                                        float* real, float* imaginary, size_t count)
{
    // The promise holds where an output is the very same array as an input or lies apart from it.
    // An output shifted by a few bins against an input would break it.
    TDSP_INDEPENDENT_ITERATIONS
    for (size_t i = 0; i < count; ++i) {
        // The real part waits in a local because the next line still reads aReal and bReal, which
        // may be the array behind `real`. For (1 + 2i)(3 + 4i) + (5 + 6i) it is 3 - 8 + 5 = 0, and
        // the imaginary part is 6 + 4 + 6 = 16.
        const float sumReal = (aReal[i] * bReal[i] - aImaginary[i] * bImaginary[i]) + cReal[i];
        imaginary[i] = (aImaginary[i] * bReal[i] + aReal[i] * bImaginary[i]) + cImaginary[i];
        real[i] = sumReal;
    }
}

} // namespace

std::unique_ptr<TComplexBuffer> TComplexBuffer::Create(unsigned size, float sampleRate, const std::string& name)
{
    return std::make_unique<TComplexBuffer>(size, sampleRate, name);
}

// GetSize asks the real part alone, so the two must stay equally long: whoever resizes one through
// GetReal or GetImaginary has to resize the other.
TComplexBuffer::TComplexBuffer(unsigned size, float sampleRate, const std::string& name)
    : TDSPObject(name, "TComplexBuffer"),
      mReal(TBuffer::Create(size, sampleRate, "Real")),
      mImaginary(TBuffer::Create(size, sampleRate, "Imaginary"))
{
}

void TComplexBuffer::Clear()
{
    mReal->Clear();
    mImaginary->Clear();
}

void TComplexBuffer::Magnitude(TBuffer& out) const
{
    const auto magnitude = [](float re, float im) { return std::sqrt(re * re + im * im); };
    MapSamples(out.GetData(), GetSize(), magnitude, mReal->GetData(), mImaginary->GetData());
}

void TComplexBuffer::Phase(TBuffer& out) const
{
    // The parts widen to double for the arctangent, and only the angle is rounded to float. It
    // lies between -pi and pi; a bin of 0 + 1i gives pi / 2.
    const auto phase = [](double re, double im) { return static_cast<float>(std::atan2(im, re)); };
    MapSamples(out.GetData(), GetSize(), phase, mReal->GetData(), mImaginary->GetData());
}

void TComplexBuffer::Power(TBuffer& out) const
{
    const auto power = [](float re, float im) { return re * re + im * im; };
    MapSamples(out.GetData(), GetSize(), power, mReal->GetData(), mImaginary->GetData());
}

void TComplexBuffer::PowerDb(TBuffer& out) const
{
    // The power goes to `out` first and is converted there, so no scratch buffer is needed. The
    // factor is 10 and not 20 because power is already squared: a magnitude of 10 gives 100 and so
    // 20 dB. A bin of zero gives minus infinity.
    Power(out);
    MapSamples(
        out.GetData(), GetSize(), [](float power) { return 10.0f * std::log10(power); }, out.GetData());
}

void TComplexBuffer::Add(const TComplexBuffer& a, const TComplexBuffer& b)
{
    mReal->Add(*a.mReal, *b.mReal);
    mImaginary->Add(*a.mImaginary, *b.mImaginary);
}

void TComplexBuffer::AddScalar(const TComplexBuffer& source, float realValue, float imaginaryValue)
{
    mReal->AddScalar(*source.mReal, realValue);
    mImaginary->AddScalar(*source.mImaginary, imaginaryValue);
}

void TComplexBuffer::Multiply(const TComplexBuffer& a, const TComplexBuffer& b)
{
    const float *aReal = a.mReal->GetData(), *aImaginary = a.mImaginary->GetData();
    const float *bReal = b.mReal->GetData(), *bImaginary = b.mImaginary->GetData();
    float *real = mReal->GetData(), *imaginary = mImaginary->GetData();
    for (size_t i = 0, count = GetSize(); i < count; ++i) {
        // Kept in a local so that this buffer may be a factor. Squaring 1 + 2i in place gives a
        // real part of -3, but the imaginary part, 2 + 2 = 4, still needs the old 1.
        const float productReal = aReal[i] * bReal[i] - aImaginary[i] * bImaginary[i];
        imaginary[i] = aImaginary[i] * bReal[i] + aReal[i] * bImaginary[i];
        real[i] = productReal;
    }
}

void TComplexBuffer::MultiplyAdd(const float* aReal, const float* aImaginary, const float* bReal,
                                 const float* bImaginary, const float* cReal, const float* cImaginary, float* real,
                                 float* imaginary, size_t count)
{
    MultiplyAddWide(aReal, aImaginary, bReal, bImaginary, cReal, cImaginary, real, imaginary, count);
}

void TComplexBuffer::MultiplyAdd(const TComplexBuffer& a, const TComplexBuffer& b, const TComplexBuffer& c)
{
    // The bin count is this buffer's, so a, b and c must have at least as many.
    MultiplyAddWide(a.mReal->GetData(), a.mImaginary->GetData(), b.mReal->GetData(), b.mImaginary->GetData(),
                    c.mReal->GetData(), c.mImaginary->GetData(), mReal->GetData(), mImaginary->GetData(), GetSize());
}

void TComplexBuffer::Scale(const TComplexBuffer& source, float value)
{
    mReal->MultiplyScalar(*source.mReal, value);
    mImaginary->MultiplyScalar(*source.mImaginary, value);
}

} // namespace TDSP
