#pragma once

#include "dsp/TDSPObject.h"

#include <cstdint>

namespace TDSP {

/// A block of float samples, and the arithmetic on it.
///
/// An operation without a count or range works on this buffer's size; the other buffers must hold at least as many
/// samples, and any of them may be this buffer. Nothing is checked. The virtual operations are those that
/// TBufferAccelerate speeds up.
class TBuffer : public TDSPObject {
public:
    /// A cleared buffer of the fastest kind. The sample rate is for those who process it; tables pass 0.
    static std::unique_ptr<TBuffer> Create(unsigned size, float sampleRate, const std::string& name = {});

    TBuffer(unsigned size, float sampleRate, const std::string& name = {});

    float* GetData() { return mData.get(); }
    const float* GetData() const { return mData.get(); }
    unsigned GetSize() const { return mSize; }
    unsigned GetCapacity() const { return mCapacity; }
    float GetSampleRate() const { return mSampleRate; }
    void SetSampleRate(float sampleRate) { mSampleRate = sampleRate; }

    /// Below the capacity only the size changes; at or above it every sample is cleared. Allocates only above it.
    void SetSize(unsigned frames);
    /// As SetSize, but the samples also stay when `frames` is exactly the capacity.
    void SetLength(unsigned frames);

    void Clear();
    void ClearSample(unsigned index) { mData[index] = 0.0f; }
    void ClearRange(unsigned first, unsigned end);
    virtual void Fill(float value);
    void SetSample(float value, unsigned index) { mData[index] = value; }
    void FillRange(float value, unsigned first, unsigned end);

    /// Copies as many samples as the shorter of the two holds.
    void Copy(const TBuffer& source);
    void CopyRange(const TBuffer& source, unsigned first, unsigned end, unsigned destination);
    void Interleave(const TBuffer& left, const TBuffer& right, unsigned frames);

    void CopyFromFloats(const float* values, unsigned count);
    void CopyFromDoubles(const double* values, unsigned count);
    void CopyToFloats(float* values, unsigned count) const;
    void CopyToDoubles(double* values, unsigned count) const;

    /// These convert `count` values and then divide the whole buffer by full scale. A 24-bit value is three bytes,
    /// least significant first.
    void CopyFromInt16(const int16_t* values, unsigned count);
    void CopyFromInt24(const uint8_t* bytes, unsigned count);
    void CopyFromInt32(const int32_t* values, unsigned count);

    /// These scale and saturate the whole buffer in place (NaN becomes 0), then truncate `count` samples toward zero.
    /// The destination may be the buffer's own storage.
    void CopyToInt16(int16_t* values, unsigned count);
    void CopyToInt24(uint8_t* bytes, unsigned count);
    void CopyToInt32(int32_t* values, unsigned count);

    virtual void Add(const TBuffer& a, const TBuffer& b);
    void AddScalar(const TBuffer& source, float value);
    virtual void Subtract(const TBuffer& a, const TBuffer& b);
    void SubtractScalar(const TBuffer& source, float value) { AddScalar(source, -value); }
    virtual void Multiply(const TBuffer& a, const TBuffer& b);
    virtual void MultiplyScalar(const TBuffer& source, float value);
    void Divide(const TBuffer& a, const TBuffer& b);
    void DivideScalar(const TBuffer& source, float value) { MultiplyScalar(source, 1.0f / value); }
    /// this = a * b + c
    void MultiplyAdd(const TBuffer& a, const TBuffer& b, const TBuffer& c);
    /// this = value * a + c
    void MultiplyScalarAdd(const TBuffer& a, float value, const TBuffer& c);
    virtual void ScaleOffset(const TBuffer& source, float gain, float offset);
    void SquareRoot(const TBuffer& source);
    /// An exponent of 2 or less gives the square.
    void Power(const TBuffer& source, unsigned exponent);
    /// The source times a gain that is `start` at the first sample and `end` at the last.
    void Ramp(const TBuffer& source, float start, float end);

    /// NaN becomes `low`.
    void Clip(float low, float high);
    void AddInPlace(const TBuffer& source) { Add(*this, source); }
    virtual void AddScalarInPlace(float value);
    void SubtractInPlace(const TBuffer& source) { Subtract(*this, source); }
    void SubtractScalarInPlace(float value) { AddScalarInPlace(-value); }
    void MultiplyInPlace(const TBuffer& source) { Multiply(*this, source); }
    void Scale(float value) { MultiplyScalar(*this, value); }
    void DivideInPlace(const TBuffer& source) { Divide(*this, source); }
    void DivideScalarInPlace(float value) { Scale(1.0f / value); }
    virtual void AddProduct(const TBuffer& a, const TBuffer& b);
    void AddProductRange(const TBuffer& a, const TBuffer& b, unsigned count);
    virtual void AddScaled(const TBuffer& source, float gain);
    void AddScaledRange(const TBuffer& source, float gain, unsigned count) { MixIn(source, gain, count, 0, 0); }
    void ScaleOffsetInPlace(float gain, float offset) { ScaleOffset(*this, gain, offset); }
    void SquareRootInPlace() { SquareRoot(*this); }
    void RampInPlace(float start, float end) { Ramp(*this, start, end); }
    void MixIn(const TBuffer& source, float gain, unsigned count, unsigned destinationOffset, unsigned sourceOffset);
    void MixInInt16(const int16_t* values, float gain, unsigned count, unsigned destinationOffset,
                    unsigned sourceOffset);
    void FlushDenormals();

    /// Whether every sample is a zero, of either sign. A NaN is not silent.
    bool IsSilent() const;
    /// The measures of an empty buffer are 0.
    float Maximum() const;
    float Minimum() const;
    virtual float Peak() const;
    float MinimumMagnitude() const;
    virtual float Rms() const;

private:
    void SaturateToIntegerRange(float fullScale, float largest);

    std::unique_ptr<float[]> mData;
    unsigned mCapacity = 0;
    unsigned mSize = 0;
    float mSampleRate;
};

} // namespace TDSP
