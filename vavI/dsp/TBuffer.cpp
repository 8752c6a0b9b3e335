/*
 * Manages a buffer's storage and the arithmetic on its samples. Storage only grows, and mSize
 * tells how much of it is in use. The sample-by-sample operations run over this buffer's mSize, or
 * over a count they are given, and not over the length of their sources, which must therefore hold
 * at least as many samples. They read each index before writing it, so a source may be this buffer
 * itself when no offset shifts the two apart.
 */
#include "dsp/TBuffer.h"

#include "dsp/Processor.h"
#include "dsp/SampleLoops.h"
#include "dsp/SampleMath.h"
#include "dsp/TBufferAccelerate.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <span>

namespace TDSP {

namespace {

// Storage is rounded up to a multiple of this: 5 frames take (5 + 3) / 4 * 4 = 8.
constexpr unsigned kCapacityStep = 4;

bool HasSmallerMagnitude(float a, float b)
{
    return std::fabs(a) < std::fabs(b);
}

} // namespace

std::unique_ptr<TBuffer> TBuffer::Create(unsigned size, float sampleRate, const std::string& name)
{
    return std::make_unique<TBufferAccelerate>(size, sampleRate, name);
}

TBuffer::TBuffer(unsigned size, float sampleRate, const std::string& name) : TDSPObject(name), mSampleRate(sampleRate)
{
    // The result isn't needed here. The call has the level logged by the time the first buffer
    // exists.
    ProcessorType();
    SetLength(size);
}

void TBuffer::SetSize(unsigned frames)
{
    // Must be read before SetLength, which can change mCapacity. With a capacity of 8, a size of 8
    // clears the samples, 6 keeps them, and 9 brings a new block of 12.
    const bool fillsStorage = frames == mCapacity;
    SetLength(frames);
    if (fillsStorage)
        Clear();
}

void TBuffer::SetLength(unsigned frames)
{
    if (frames > mCapacity) {
        // Should the allocation throw, the buffer stays as it was.
        const size_t capacity = (size_t{frames} + kCapacityStep - 1) / kCapacityStep * kCapacityStep;
        // The new block starts at zero and the old samples are dropped, not copied. A length
        // within the capacity leaves the storage alone.
        mData = std::make_unique<float[]>(capacity);
        mCapacity = static_cast<unsigned>(capacity);
    }
    mSize = frames;
}

void TBuffer::Clear()
{
    ClearRange(0, mSize);
}

void TBuffer::ClearRange(unsigned first, unsigned end)
{
    FillRange(0.0f, first, end);
}

void TBuffer::Fill(float value)
{
    FillRange(value, 0, mSize);
}

void TBuffer::FillRange(float value, unsigned first, unsigned end)
{
    // An empty or reversed range writes nothing; std::fill must not be given a reversed one.
    if (first < end)
        std::fill(GetData() + first, GetData() + end, value);
}

void TBuffer::Copy(const TBuffer& source)
{
    // Copies the shorter of the two lengths. If the source is shorter, the samples beyond it keep
    // their values.
    if (&source != this)
        CopyRange(source, 0, std::min(mSize, source.mSize), 0);
}

void TBuffer::CopyRange(const TBuffer& source, unsigned first, unsigned end, unsigned destination)
{
    // Within one buffer the destination must not start inside the range, as std::copy works
    // forwards.
    if (first < end)
        std::copy(source.GetData() + first, source.GetData() + end, GetData() + destination);
}

void TBuffer::Interleave(const TBuffer& left, const TBuffer& right, unsigned frames)
{
    // Needs room for 2 * frames samples, and neither source may be this buffer: frame 0 fills
    // samples 0 and 1, and frame 1 still has to read sample 1.
    for (size_t i = 0; i < frames; ++i) {
        mData[2 * i] = left.mData[i];
        mData[2 * i + 1] = right.mData[i];
    }
}

void TBuffer::Add(const TBuffer& a, const TBuffer& b)
{
    MapSamples(GetData(), mSize, std::plus<float>(), a.GetData(), b.GetData());
}

void TBuffer::AddScalar(const TBuffer& source, float value)
{
    MapSamples(
        GetData(), mSize, [=](float x) { return x + value; }, source.GetData());
}

void TBuffer::Subtract(const TBuffer& a, const TBuffer& b)
{
    MapSamples(GetData(), mSize, std::minus<float>(), a.GetData(), b.GetData());
}

void TBuffer::Multiply(const TBuffer& a, const TBuffer& b)
{
    MapSamples(GetData(), mSize, std::multiplies<float>(), a.GetData(), b.GetData());
}

void TBuffer::MultiplyScalar(const TBuffer& source, float value)
{
    MapSamples(
        GetData(), mSize, [=](float x) { return x * value; }, source.GetData());
}

void TBuffer::Divide(const TBuffer& a, const TBuffer& b)
{
    // Multiplying by the reciprocal can differ from x / y in the last bits. A zero divisor gives
    // an infinity, or NaN where x is zero too.
    MapSamples(
        GetData(), mSize, [](float x, float y) { return x * (1.0f / y); }, a.GetData(), b.GetData());
}

void TBuffer::MultiplyAdd(const TBuffer& a, const TBuffer& b, const TBuffer& c)
{
    const auto multiplyAdd = [](float x, float y, float z) { return x * y + z; };
    MapSamples(GetData(), mSize, multiplyAdd, a.GetData(), b.GetData(), c.GetData());
}

void TBuffer::MultiplyScalarAdd(const TBuffer& a, float value, const TBuffer& c)
{
    MapSamples(
        GetData(), mSize, [=](float x, float z) { return value * x + z; }, a.GetData(), c.GetData());
}

void TBuffer::ScaleOffset(const TBuffer& source, float gain, float offset)
{
    MapSamples(
        GetData(), mSize, [=](float x) { return gain * x + offset; }, source.GetData());
}

void TBuffer::SquareRoot(const TBuffer& source)
{
    // A negative sample gives NaN.
    MapSamples(
        GetData(), mSize, [](float x) { return std::sqrt(x); }, source.GetData());
}

void TBuffer::Power(const TBuffer& source, unsigned exponent)
{
    const auto raise = [=](float x) {
        // Starts at the square, so the exponent should be 2 or more. For 4 the loop runs twice.
        float power = x * x;
        for (unsigned reached = 2; reached < exponent; ++reached)
            power *= x;
        return power;
    };
    MapSamples(GetData(), mSize, raise, source.GetData());
}

void TBuffer::Ramp(const TBuffer& source, float start, float end)
{
    // Dividing by the number of gaps puts `end` on the last sample: five samples from 0 to 1 get
    // 0, 0.25, 0.5, 0.75 and 1. A single sample gets `start`, without a division by zero.
    const float step = mSize > 1 ? (end - start) / static_cast<float>(mSize - 1) : 0.0f;
    float gain = start;
    for (size_t i = 0; i < mSize; ++i, gain += step)
        mData[i] = source.mData[i] * gain;
}

void TBuffer::Clip(float low, float high)
{
    MapSamples(
        GetData(), mSize, [=](float x) { return ClipSample(x, low, high); }, GetData());
}

void TBuffer::AddScalarInPlace(float value)
{
    AddScalar(*this, value);
}

void TBuffer::AddProduct(const TBuffer& a, const TBuffer& b)
{
    AddProductRange(a, b, mSize);
}

void TBuffer::AddProductRange(const TBuffer& a, const TBuffer& b, unsigned count)
{
    const auto accumulate = [](float sum, float x, float y) { return sum + x * y; };
    MapSamples(GetData(), count, accumulate, GetData(), a.GetData(), b.GetData());
}

void TBuffer::AddScaled(const TBuffer& source, float gain)
{
    AddScaledRange(source, gain, mSize);
}

void TBuffer::MixIn(const TBuffer& source, float gain, unsigned count, unsigned destinationOffset,
                    unsigned sourceOffset)
{
    // Both offsets count samples, and each range must lie within its own buffer. The mix adds to
    // what is there.
    float* out = GetData() + destinationOffset;
    MapSamples(
        out, count, [=](float sum, float x) { return sum + gain * x; }, out, source.GetData() + sourceOffset);
}

void TBuffer::FlushDenormals()
{
    MapSamples(
        GetData(), mSize, [](float x) { return FlushDenormal(x); }, GetData());
}

float TBuffer::Maximum() const
{
    // An empty range has no element to dereference, so it gives 0.
    return mSize == 0 ? 0.0f : *std::max_element(GetData(), GetData() + mSize);
}

float TBuffer::Minimum() const
{
    return mSize == 0 ? 0.0f : *std::min_element(GetData(), GetData() + mSize);
}

bool TBuffer::IsSilent() const
{
    // The bits of the samples but their signs, gathered a run at a time in vector code, which a sound leaves at once.
    constexpr size_t kRun = 32;
    const std::span samples(GetData(), mSize);
    for (size_t first = 0; first < samples.size(); first += kRun) {
        uint32_t bits = 0;
        // Dropping the sign bit makes -0 count as silence, while even the smallest denormal counts
        // as sound. The last run may be short: 70 samples are read as 32, 32 and 6. An empty
        // buffer is silent.
        for (const float sample : samples.subspan(first, std::min(kRun, samples.size() - first)))
            bits |= std::bit_cast<uint32_t>(sample) & 0x7fff'ffffu;
        if (bits != 0)
            return false;
    }
    return true;
}

float TBuffer::Peak() const
{
    // The comparison goes by magnitude but the element found keeps its sign, so fabs comes last:
    // of -0.8 and 0.5 it finds -0.8 and returns 0.8.
    return mSize == 0 ? 0.0f : std::fabs(*std::max_element(GetData(), GetData() + mSize, HasSmallerMagnitude));
}

float TBuffer::MinimumMagnitude() const
{
    return mSize == 0 ? 0.0f : std::fabs(*std::min_element(GetData(), GetData() + mSize, HasSmallerMagnitude));
}

float TBuffer::Rms() const
{
    float sum = 0.0f;
    for (size_t i = 0; i < mSize; ++i)
        sum += mData[i] * mData[i];
    // The root of the mean square: samples 3 and 4 give sqrt(25 / 2), about 3.54. The test for an
    // empty buffer avoids 0 / 0.
    return mSize == 0 ? 0.0f : std::sqrt(sum / static_cast<float>(mSize));
}

} // namespace TDSP
