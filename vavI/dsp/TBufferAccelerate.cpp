/*
 * Runs the sample-by-sample operations through one mapping kernel, and the two measures through
 * one reduction that keeps eight running results. Each override supplies only a small function
 * object and the sample pointers. Lengths come from this buffer's size, so every operand must hold
 * at least that many samples.
 */
#include "dsp/TBufferAccelerate.h"

#include "dsp/Processor.h"
#include "dsp/SampleLoops.h"

#include <cmath>
#include <functional>

namespace TDSP {

namespace {

// The operation's type is a template parameter, so its body can be inlined into the loop instead
// of being called for each sample.
template <typename Operation, typename... Inputs>
TDSP_VECTOR_KERNEL void MapWide(float* out, size_t count, Operation operation, const Inputs*... in)
{
    MapSamples(out, count, operation, in...);
}

/// Combines term(x) over all samples, starting from 0. The compiler may not reorder float arithmetic by itself, so the
/// independent lanes that a vector needs are spelled out.
template <typename Term, typename Combine>
TDSP_VECTOR_KERNEL float ReduceWide(const float* in, size_t count, Term term, Combine combine)
{
    // Lanes start at 0 and are combined with each other at the end, so 0 must be neutral for
    // `combine`, as it is for a sum or for the largest magnitude.
    constexpr size_t kLanes = 8;
    float lanes[kLanes] = {};
    size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
#pragma GCC unroll 1
        // Lane 0 takes samples 0, 8, 16 and so on, lane 1 takes 1, 9, 17, so no lane waits for
        // another's result.
        for (size_t lane = 0; lane < kLanes; ++lane)
            lanes[lane] = combine(lanes[lane], term(in[i + lane]));
    }

    float result = 0.0f;
    for (float lane : lanes)
        result = combine(result, lane);
    // Takes the samples that don't fill a group of eight: of 19, the loop above handles 16 and
    // this one the last 3.
    for (; i < count; ++i)
        result = combine(result, term(in[i]));
    return result;
}

} // namespace

void TBufferAccelerate::Fill(float value)
{
    MapWide(GetData(), GetSize(), [=] { return value; });
}

void TBufferAccelerate::Add(const TBuffer& a, const TBuffer& b)
{
    MapWide(GetData(), GetSize(), std::plus<float>(), a.GetData(), b.GetData());
}

void TBufferAccelerate::Subtract(const TBuffer& a, const TBuffer& b)
{
    MapWide(GetData(), GetSize(), std::minus<float>(), a.GetData(), b.GetData());
}

void TBufferAccelerate::Multiply(const TBuffer& a, const TBuffer& b)
{
    MapWide(GetData(), GetSize(), std::multiplies<float>(), a.GetData(), b.GetData());
}

void TBufferAccelerate::MultiplyScalar(const TBuffer& source, float value)
{
    MapWide(
        GetData(), GetSize(), [=](float x) { return x * value; }, source.GetData());
}

void TBufferAccelerate::ScaleOffset(const TBuffer& source, float gain, float offset)
{
    MapWide(
        GetData(), GetSize(), [=](float x) { return gain * x + offset; }, source.GetData());
}

void TBufferAccelerate::AddScalarInPlace(float value)
{
    MapWide(
        GetData(), GetSize(), [=](float x) { return x + value; }, GetData());
}

void TBufferAccelerate::AddProduct(const TBuffer& a, const TBuffer& b)
{
    // The buffer's own samples come in as the first input, which makes this an accumulation and
    // not an overwrite.
    const auto accumulate = [](float sum, float x, float y) { return sum + x * y; };
    MapWide(GetData(), GetSize(), accumulate, GetData(), a.GetData(), b.GetData());
}

void TBufferAccelerate::AddScaled(const TBuffer& source, float gain)
{
    MapWide(
        GetData(), GetSize(), [=](float sum, float x) { return sum + gain * x; }, GetData(), source.GetData());
}

float TBufferAccelerate::Peak() const
{
    // A NaN fails the comparison and so leaves the peak as it was.
    const auto larger = [](float peak, float x) { return x > peak ? x : peak; };
    return ReduceWide(
        GetData(), GetSize(), [](float x) { return std::fabs(x); }, larger);
}

float TBufferAccelerate::Rms() const
{
    const float sum = ReduceWide(
        GetData(), GetSize(), [](float x) { return x * x; }, std::plus<float>());
    // An empty buffer would otherwise divide 0 by 0 and return NaN.
    return GetSize() == 0 ? 0.0f : std::sqrt(sum / static_cast<float>(GetSize()));
}

} // namespace TDSP
