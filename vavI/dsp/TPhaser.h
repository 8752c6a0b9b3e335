#pragma once

#include "dsp/TFirstOrderFilter.h"

#include <array>

namespace TDSP {

/// Six swept allpass stages, mixed with the dry signal. At a sweep value s, stage k (from 1) sits at
/// k * low + 2^(k-1) * s * (high - low) Hz.
class TPhaser : public TDSPObject {
public:
    static std::unique_ptr<TPhaser> Create(const std::string& name = {});

    explicit TPhaser(const std::string& name = {});

    void Reset() override;
    /// Whether what every stage remembers is quiet (see kQuietLevel), so that after a Reset it would hardly differ.
    bool IsAtRest() const;

    /// The level of the allpassed signal, 0 at first; the dry level is 1.
    void SetDepth(float depth) { mWetGain = depth; }
    void SetRange(float low, float high);

    /// The sweep runs from 0 to 1, and is overwritten. The output may be the input.
    void Process(const TBuffer& input, TBuffer& sweep, TBuffer& output);

    /// A channel's buffers for a pair, as Process takes them.
    struct Channel {
        const TBuffer& input;
        TBuffer& sweep;
        TBuffer& output;
    };
    /// Process in two phasers of one length in one loop: every stage waits for its own previous sample, so the two
    /// share the waiting.
    static void ProcessPair(TPhaser& left, const Channel& leftBuffers, TPhaser& right, const Channel& rightBuffers);

private:
    static constexpr size_t kStageCount = 6;
    static constexpr size_t kChunkSize = 64;
    using Coefficients = std::array<std::array<float, kChunkSize>, kStageCount>;

    template <size_t kCount>
    static void ProcessChunks(const std::array<TPhaser*, kCount>& phasers,
                              const std::array<const Channel*, kCount>& channels);
    /// Whether two phasers make the same coefficients of that part of their sweeps.
    static bool SweepsAlike(const TPhaser& phaser, const Channel& buffers, const TPhaser& other,
                            const Channel& otherBuffers, size_t offset, size_t frames);
    /// Also turns that part of the sweep into its span in hertz.
    void LookUpCoefficients(float* sweep, size_t frames, float sampleRate, Coefficients& coefficients) const;

    float mWetGain = 0.0f;
    float mLowFrequency = 0.0f;
    float mHighFrequency = 0.0f;
    std::array<TFirstOrderFilter::Section, kStageCount> mStages;
};

} // namespace TDSP
