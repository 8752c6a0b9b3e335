#pragma once

#include "dsp/TFirstOrderFilter.h"

namespace TDSP {

enum class Waveform { Sine, Square, Triangle, RisingSaw, FallingSaw, WhiteNoise, PinkNoise, BrownNoise, SampleAndHold };

/// A source of control signals and noise between a low and a high value, at the sample rate of the buffer that it
/// fills. The waveforms with edges or corners are smoothed by a lowpass.
class TOscillator : public TDSPObject {
public:
    /// At 1 Hz and phase 0, smoothed at 10 Hz.
    static std::unique_ptr<TOscillator> Create(Waveform waveform, float low, float high, const std::string& name = {});

    TOscillator(Waveform waveform, float low, float high, const std::string& name = {});

    /// Restarts the cycle and the filters. The held random value stays.
    void Reset() override;

    void SetFrequency(float hertz) { mFrequency = hertz; }
    float GetFrequency() const { return mFrequency; }
    /// In cycles; only the fraction counts.
    void SetPhase(float phase);
    float GetPhase() const;
    void SetWaveform(Waveform waveform) { mWaveform = waveform; }
    void SetSmoothing(float hertz) { mSmoothing = hertz; }

    void Generate(TBuffer& buffer);
    void GenerateFrom(TBuffer& buffer, float phase);

private:
    void GenerateSine(TBuffer& buffer);
    void GenerateNoise(TBuffer& buffer);
    void GenerateBrownNoise(TBuffer& buffer);
    void GenerateSampleAndHold(TBuffer& buffer);
    template <typename Shape>
    void GenerateSmoothed(TBuffer& buffer, Shape shape);
    double GetPhaseStep(const TBuffer& buffer) const;
    float NextRandomValue();

    Waveform mWaveform;
    float mLow;
    float mHigh;
    float mFrequency = 1.0f;
    float mSmoothing = 10.0f;
    /// A slow sweep's step is only a few times the precision of a float.
    double mPhase = 0.0;
    float mHeld = 0.0f;
    /// The C library's generator takes a lock, so each oscillator has its own.
    uint64_t mRandomState;
    TFirstOrderFilter mSmoother{"Pink"};
    TFirstOrderFilter mBrownFilter{"Brown"};
    TFirstOrderFilter mSecondBrownFilter{"SecondBrown"};
};

} // namespace TDSP
