/*
 * Declares a clipper that holds nothing but its two bounds, with each shorter form of Process
 * forwarding to the one that takes both buffers and both bounds.
 */
#pragma once

#include "dsp/TBuffer.h"

namespace TDSP {

/// Limits samples to a range. NaN becomes the lower bound.
class TClipper : public TDSPObject {
public:
    static std::unique_ptr<TClipper> Create(float low, float high, const std::string& name = {});

    TClipper(float low, float high, const std::string& name = {});

    void Process(TBuffer& buffer) const { Process(buffer, buffer); }
    void Process(const TBuffer& input, TBuffer& output) const { Process(input, output, mLow, mHigh); }
    // These bounds count for this call only; mLow and mHigh stay as they are.
    void Process(TBuffer& buffer, float low, float high) const { Process(buffer, buffer, low, high); }
    void Process(const TBuffer& input, TBuffer& output, float low, float high) const;

private:
    float mLow;
    float mHigh;
};

} // namespace TDSP
