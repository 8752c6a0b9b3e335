#pragma once

#include "dsp/TBuffer.h"

namespace TDSP {

/// A spectrum, kept as a buffer of real parts and one of imaginary parts. Any operand may be this buffer.
class TComplexBuffer : public TDSPObject {
public:
    static std::unique_ptr<TComplexBuffer> Create(unsigned size, float sampleRate, const std::string& name = {});

    TComplexBuffer(unsigned size, float sampleRate, const std::string& name = {});

    TBuffer& GetReal() { return *mReal; }
    const TBuffer& GetReal() const { return *mReal; }
    TBuffer& GetImaginary() { return *mImaginary; }
    const TBuffer& GetImaginary() const { return *mImaginary; }
    unsigned GetSize() const { return mReal->GetSize(); }

    void Clear();

    void Magnitude(TBuffer& out) const;
    void Phase(TBuffer& out) const;
    void Power(TBuffer& out) const;
    void PowerDb(TBuffer& out) const;

    void Add(const TComplexBuffer& a, const TComplexBuffer& b);
    void AddScalar(const TComplexBuffer& source, float realValue, float imaginaryValue);
    void Multiply(const TComplexBuffer& a, const TComplexBuffer& b);
    /// this = a * b + c, in one pass; c may be this.
    void MultiplyAdd(const TComplexBuffer& a, const TComplexBuffer& b, const TComplexBuffer& c);
    void Scale(const TComplexBuffer& source, float value);
    /// The same as MultiplyAdd, on `count` bins that lie in arrays: real + i imaginary = a * b + c, where c may be the
    /// result.
    static void MultiplyAdd(const float* aReal, const float* aImaginary, const float* bReal, const float* bImaginary,
                            const float* cReal, const float* cImaginary, float* real, float* imaginary, size_t count);

    void AddInPlace(const TComplexBuffer& other) { Add(*this, other); }
    void AddScalarInPlace(float realValue, float imaginaryValue) { AddScalar(*this, realValue, imaginaryValue); }
    void MultiplyInPlace(const TComplexBuffer& other) { Multiply(*this, other); }
    void ScaleInPlace(float value) { Scale(*this, value); }

private:
    std::unique_ptr<TBuffer> mReal;
    std::unique_ptr<TBuffer> mImaginary;
};

} // namespace TDSP
