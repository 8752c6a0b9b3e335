#include "dsp/TLookupTableAccelerate.h"

#include "dsp/Processor.h"

namespace TDSP {

namespace {

/// The compiler can't see that the output is never the table, and would give up on the loops without being told.
TDSP_VECTOR_KERNEL void LookupWide(TLookupTable::Reader table, Interpolation mode, const float* input, float* output,
                                   size_t count)
{
    if (mode == Interpolation::Linear) {
        TDSP_INDEPENDENT_ITERATIONS
        for (size_t i = 0; i < count; ++i)
            output[i] = table.Interpolated(input[i]);
    } else {
        TDSP_INDEPENDENT_ITERATIONS
        for (size_t i = 0; i < count; ++i)
            output[i] = table.Truncated(input[i]);
    }
}

} // namespace

void TLookupTableAccelerate::LookupSamples(const float* input, float* output, size_t count) const
{
    LookupWide(GetReader(), GetMode(), input, output, count);
}

} // namespace TDSP
