#pragma once

#include "dsp/TBuffer.h"

namespace TDSP {

/// A buffer whose busiest operations use the widest vectors that the processor has. Its results are TBuffer's, except
/// that Rms sums in another order and so rounds differently.
class TBufferAccelerate final : public TBuffer {
public:
    using TBuffer::TBuffer;

    void Fill(float value) override;
    void Add(const TBuffer& a, const TBuffer& b) override;
    void Subtract(const TBuffer& a, const TBuffer& b) override;
    void Multiply(const TBuffer& a, const TBuffer& b) override;
    void MultiplyScalar(const TBuffer& source, float value) override;
    void ScaleOffset(const TBuffer& source, float gain, float offset) override;
    void AddScalarInPlace(float value) override;
    void AddProduct(const TBuffer& a, const TBuffer& b) override;
    void AddScaled(const TBuffer& source, float gain) override;
    float Peak() const override;
    float Rms() const override;
};

} // namespace TDSP
