#pragma once

#include <cstdint>

namespace marrowfen {

inline constexpr int64_t kTicksPerQuarterNote = 15360;

/// Tempos count thousandths of a quarter note per minute.
inline constexpr int64_t kMinimumTempo = 20000;
inline constexpr int64_t kMaximumTempo = 400000;
inline constexpr int64_t kDefaultTempo = 120000;

/// Converts between samples and ticks at one tempo and sample rate. Results are truncated toward zero.
class DPPQConverter {
public:
    DPPQConverter(int64_t tempo, float sampleRate) : mTempo(tempo), mSampleRate(sampleRate) {}
    virtual ~DPPQConverter() = default;

    virtual void SetTempo(int64_t tempo) { mTempo = tempo; }
    virtual int64_t GetTempo() const { return mTempo; }
    virtual void SetSampleRate(float sampleRate) { mSampleRate = sampleRate; }
    virtual float GetSampleRate() const { return mSampleRate; }

    int64_t SamplesToTicks(int64_t samples) const;
    int64_t TicksToSamples(int64_t ticks) const;

private:
    int64_t mTempo;
    float mSampleRate;
};

} // namespace marrowfen
