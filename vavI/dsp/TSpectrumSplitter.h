#pragma once

#include "dsp/TBiquadFilter.h"

#include <array>

namespace TDSP {

/// Splits a signal into a fourth-order low band and the rest, so that the two add up to the input again. Everything
/// is in the low band until SetCrossover.
class TSpectrumSplitter : public TDSPObject {
public:
    static std::unique_ptr<TSpectrumSplitter> Create(const std::string& name = {});

    explicit TSpectrumSplitter(const std::string& name = {});

    void Reset() override;
    /// Whether what the lowpasses remember is quiet (see kQuietLevel), so that after a Reset it would hardly differ.
    bool IsAtRest() const { return mLowpass.IsAtRest() && mSecondLowpass.IsAtRest(); }

    void SetCrossover(float sampleRate, float frequency);
    /// Either output may be the input.
    void Split(const TBuffer& input, TBuffer& lowOutput, TBuffer& highOutput);

    /// One signal's buffers for a split; either output may be the input.
    struct Bands {
        const TBuffer& input;
        TBuffer& low;
        TBuffer& high;
    };
    /// Splits two signals of one length, each with its own splitter, in one loop: every sample of a lowpass waits for
    /// the one before it, so the two share the waiting.
    static void SplitPair(TSpectrumSplitter& leftSplitter, const Bands& left, TSpectrumSplitter& rightSplitter,
                          const Bands& right);

private:
    template <size_t kCount>
    static void SplitSome(const std::array<TSpectrumSplitter*, kCount>& splitters,
                          const std::array<const Bands*, kCount>& signals);

    TBiquadFilter mLowpass{"Lowpass"};
    TBiquadFilter mSecondLowpass{"SecondLowpass"};
};

} // namespace TDSP
