#pragma once

#include "dsp/TLookupTable.h"

namespace TDSP {

/// A table that looks up several samples at once where the processor can, with TLookupTable's results.
class TLookupTableAccelerate final : public TLookupTable {
public:
    using TLookupTable::TLookupTable;

    void LookupSamples(const float* input, float* output, size_t count) const override;
};

} // namespace TDSP
