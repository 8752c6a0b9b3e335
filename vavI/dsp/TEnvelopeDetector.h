#pragma once

#include "dsp/TBuffer.h"

#include <span>

namespace TDSP {

/// Follows a signal's level with separate attack and release times. The input buffers must carry their sample rate.
class TEnvelopeDetector : public TDSPObject {
public:
    static std::unique_ptr<TEnvelopeDetector> Create(float attackMs, float releaseMs, float thresholdDb,
                                                     const std::string& name = {});

    TEnvelopeDetector(float attackMs, float releaseMs, float thresholdDb, const std::string& name = {});

    /// Clears the envelope. The adaptive law's memory of how loud the music has been stays.
    void Reset() override { mEnvelope = 0.0f; }

    void SetAttack(float ms) { mAttackMs = ms; }
    void SetRelease(float ms) { mReleaseMs = ms; }
    void SetThreshold(float decibels);

    /// Follows the magnitude up and down.
    void ProcessPeak(const TBuffer& input, TBuffer& output);
    void ProcessPeak(TBuffer& buffer) { ProcessPeak(buffer, buffer); }
    /// Releases toward a slow follower of the peaks, so that long loud passages release more slowly.
    void ProcessAdaptive(const TBuffer& input, TBuffer& output);
    void ProcessAdaptive(TBuffer& buffer) { ProcessAdaptive(buffer, buffer); }
    /// Releases toward the threshold.
    void ProcessToThreshold(const TBuffer& input, TBuffer& output);
    void ProcessToThreshold(TBuffer& buffer) { ProcessToThreshold(buffer, buffer); }
    /// Follows the square up and down.
    void ProcessPower(const TBuffer& input, TBuffer& output);
    void ProcessPower(TBuffer& buffer) { ProcessPower(buffer, buffer); }
    /// ProcessToThreshold in place in several detectors, each on its own buffer, all of one length, in one loop: every
    /// sample of an envelope waits for the one before it, so the detectors share the waiting.
    static void ProcessToThresholdTogether(std::span<TEnvelopeDetector* const> detectors,
                                           std::span<TBuffer* const> buffers);

private:
    /// One step of an envelope toward a level above it, or else toward the floor.
    static float Approach(float envelope, float level, float floor, float attack, float release)
    {
        return envelope + (level > envelope ? (level - envelope) * attack : (floor - envelope) * release);
    }
    template <size_t kCount>
    static void ToThresholdSome(TEnvelopeDetector* const* detectors, TBuffer* const* buffers);

    template <typename Level, typename Floor>
    void Follow(const TBuffer& input, TBuffer& output, Level levelOf, Floor floorOf);

    float mAttackMs;
    float mReleaseMs;
    float mThreshold;
    float mSlowLevel = 0.0f;
    float mEnvelope = 0.0f;
};

} // namespace TDSP
