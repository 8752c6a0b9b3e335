/*
 * Converts between a buffer's floats and arrays of integers, floats or doubles. Integers come in
 * divided by their full scale, so the most negative one becomes -1. On the way out
 * SaturateToIntegerRange first scales and clips the whole buffer in place, and the integers are
 * then read from it, so those calls use up the buffer's samples. Counts are taken as given and
 * must fit both the buffer and the array.
 */
#include "dsp/TBuffer.h"
#include "dsp/SampleLoops.h"
#include "dsp/SampleMath.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace TDSP {

namespace {

// The full scales are powers of two, so scaling by them changes a float's exponent and not its
// digits.
constexpr float kFullScale16 = 32768.0f;
constexpr float kFullScale24 = 8388608.0f;
constexpr float kFullScale32 = 2147483648.0f;
constexpr size_t kBytesPerInt24 = 3;

/// Stores as bytes, because the destination may be the very floats that are being converted.
template <typename Integer>
void Store(Integer* destination, Integer value)
{
    std::memcpy(destination, &value, sizeof value);
}

} // namespace

void TBuffer::CopyFromFloats(const float* values, unsigned count)
{
    std::copy_n(values, count, GetData());
}

void TBuffer::CopyFromDoubles(const double* values, unsigned count)
{
    MapSamples(
        GetData(), count, [](double x) { return static_cast<float>(x); }, values);
}

void TBuffer::CopyToFloats(float* values, unsigned count) const
{
    std::copy_n(GetData(), count, values);
}

void TBuffer::CopyToDoubles(double* values, unsigned count) const
{
    std::copy_n(GetData(), count, values);
}

void TBuffer::CopyFromInt16(const int16_t* values, unsigned count)
{
    MapSamples(
        GetData(), count, [](int16_t x) { return static_cast<float>(x); }, values);
    DivideScalarInPlace(kFullScale16);
}

void TBuffer::CopyFromInt24(const uint8_t* bytes, unsigned count)
{
    // The low byte comes first, and only the top byte is signed. Bytes 00 00 80 give -128 << 16 =
    // -8388608, which becomes -1.
    for (size_t i = 0; i < count; ++i, bytes += kBytesPerInt24)
        mData[i] = static_cast<float>(bytes[0] | bytes[1] << 8 | static_cast<int8_t>(bytes[2]) << 16);
    DivideScalarInPlace(kFullScale24);
}

void TBuffer::CopyFromInt32(const int32_t* values, unsigned count)
{
    // A float holds 24 significant bits, so larger values are rounded: 2147483647 becomes
    // 2147483648 and ends as exactly 1.
    MapSamples(
        GetData(), count, [](int32_t x) { return static_cast<float>(x); }, values);
    DivideScalarInPlace(kFullScale32);
}

void TBuffer::CopyToInt16(int16_t* values, unsigned count)
{
    // A sample of 1 would scale to 32768, which an int16_t cannot hold, so it is clipped to 32767,
    // while -1 reaches -32768. The cast below then cuts off the fraction.
    SaturateToIntegerRange(kFullScale16, kFullScale16 - 1.0f);
    const float* samples = GetData();
    // Going upwards matters when the destination is this buffer: integer i ends no later than
    // sample i, so no unread sample is overwritten.
    for (size_t i = 0; i < count; ++i)
        Store(values + i, static_cast<int16_t>(samples[i]));
}

void TBuffer::CopyToInt24(uint8_t* bytes, unsigned count)
{
    SaturateToIntegerRange(kFullScale24, kFullScale24 - 1.0f);
    const float* samples = GetData();
    for (size_t i = 0; i < count; ++i) {
        const auto value = static_cast<int32_t>(samples[i]);
        // Writes the low byte first, the order that CopyFromInt24 reads.
        for (size_t byte = 0; byte < kBytesPerInt24; ++byte)
            *bytes++ = static_cast<uint8_t>(value >> (8 * byte));
    }
}

void TBuffer::CopyToInt32(int32_t* values, unsigned count)
{
    // No float equals the largest 32-bit integer, so the top of the range needs a test of its own.
    constexpr int32_t kLargest = std::numeric_limits<int32_t>::max();
    SaturateToIntegerRange(kFullScale32, kFullScale32);
    const float* samples = GetData();
    for (size_t i = 0; i < count; ++i)
        Store(values + i, samples[i] >= kFullScale32 ? kLargest : static_cast<int32_t>(samples[i]));
}

void TBuffer::MixInInt16(const int16_t* values, float gain, unsigned count, unsigned destinationOffset,
                         unsigned sourceOffset)
{
    // Folds gain and full scale into one factor: at a gain of 0.5, -32768 adds -0.5. The sum isn't
    // clipped.
    const float scale = gain / kFullScale16;
    float* out = GetData() + destinationOffset;
    const auto mix = [=](float sum, int16_t x) { return sum + static_cast<float>(x) * scale; };
    MapSamples(out, count, mix, out, values + sourceOffset);
}

void TBuffer::SaturateToIntegerRange(float fullScale, float largest)
{
    // Clipping alone would turn NaN into a full-scale click.
    const auto saturate = [=](float x) {
        return std::isnan(x) ? 0.0f : ClipSample(x * fullScale, -fullScale, largest);
    };
    MapSamples(GetData(), mSize, saturate, GetData());
}

} // namespace TDSP
