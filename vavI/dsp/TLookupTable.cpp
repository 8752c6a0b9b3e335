/*
 * Copies a sampled function and reads it back by truncation or linear interpolation. SetTable
 * derives the scale and offset that map an input to a position among the points, and lookups then
 * go through the Reader that holds them.
 */
#include "dsp/TLookupTable.h"

#include "dsp/TLookupTableAccelerate.h"

#include <algorithm>

namespace TDSP {

std::unique_ptr<TLookupTable> TLookupTable::Create(const TBuffer& source, float min, float max, Interpolation mode,
                                                   const std::string& name)
{
    auto table = std::make_unique<TLookupTableAccelerate>(mode, name);
    table->SetTable(source, min, max);
    return table;
}

TLookupTable::TLookupTable(Interpolation mode, const std::string& name)
    : TDSPObject(name), mMode(mode), mPoints(2, 0.0f), mReader{mPoints.data(), 0.0f, 0.0f, 0.0f}
{
}

void TLookupTable::SetTable(const TBuffer& source, float min, float max)
{
    const unsigned length = std::max(source.GetSize(), 1u);
    mPoints.assign(length + 1, 0.0f);
    source.CopyToFloats(mPoints.data(), source.GetSize());
    mPoints[length] = mPoints[length - 1];

    const auto lastPosition = static_cast<float>(length - 1);
    // Five points over -1 to 1 give a last position of 4, an inverse step of 2 and an offset of 2.
    // An input of 0.25 then lands at 2.5, midway between points 2 and 3.
    const float inverseStep = 1.0f / ((max - min) / lastPosition);
    mReader = {mPoints.data(), inverseStep, -min * inverseStep, lastPosition};
}

float TLookupTable::Lookup(float x) const
{
    return mMode == Interpolation::Linear ? mReader.Interpolated(x) : mReader.Truncated(x);
}

void TLookupTable::Lookup(const TBuffer& input, TBuffer& output) const
{
    LookupSamples(input.GetData(), output.GetData(), input.GetSize());
}

void TLookupTable::LookupSamples(const float* input, float* output, size_t count) const
{
    std::transform(input, input + count, output, [this](float x) { return Lookup(x); });
}

} // namespace TDSP
