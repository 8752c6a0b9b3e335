#pragma once

#include "dsp/TDelay.h"

namespace TDSP {

enum class CombMode { Feedforward, Feedback, Allpass };

/// A comb filter with a gain of one half on one delay line. It takes blocks of any length.
class TUniversalCombFilter : public TDSPObject {
public:
    /// The delay is in samples, at least 1.
    static std::unique_ptr<TUniversalCombFilter> Create(CombMode mode, unsigned delay, unsigned blockSize,
                                                        const std::string& name = {});

    TUniversalCombFilter(CombMode mode, unsigned delay, unsigned blockSize, const std::string& name = {});

    void Reset() override { mLine.Reset(); }

    void Process(const TBuffer& input, TBuffer& output);
    void ProcessInPlace(TBuffer& buffer) { Process(buffer, buffer); }

private:
    void ProcessChunk();

    CombMode mMode;
    unsigned mDelay;
    /// No longer than the delay, so that a whole chunk can be read before it is fed back.
    unsigned mChunkSize;
    TDelay mLine;
    std::unique_ptr<TBuffer> mInputChunk;
    std::unique_ptr<TBuffer> mOutputChunk;
};

} // namespace TDSP
