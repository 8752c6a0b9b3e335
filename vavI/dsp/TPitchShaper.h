#pragma once

#include "dsp/TUniversalCombFilter.h"
#include "dsp/TWaveShaper.h"
#include "dsp/TWindow.h"

#include <array>

namespace TDSP {

/// Shifts the pitch, then shapes the result with a curve that all but removes the negative half-waves.
///
/// Two taps sweep through a short delay line, half a sweep apart. Each is faded by a sine window, so that it is silent
/// when it jumps back and the other is then at its loudest. Process leaves its output alone, and single samples give 0.
class TPitchShaper final : public TWaveShaper {
public:
    /// Blocks must be no longer than `blockSize`.
    static std::unique_ptr<TPitchShaper> Create(unsigned windowLength, float sampleRate, unsigned blockSize,
                                                float lowpassFrequency, float highpassFrequency,
                                                const std::string& name = {});

    TPitchShaper(unsigned windowLength, float sampleRate, unsigned blockSize, float lowpassFrequency,
                 float highpassFrequency, const std::string& name = {});

    void Reset() override;
    /// Its line keeps what it heard for a window, and is never at rest.
    bool IsAtRest() const override { return false; }

    /// 0.5 is an octave down and 2 an octave up. A shaper without a sample rate keeps its ratio.
    void SetPitchChange(float ratio);

    void ProcessInPlace(TBuffer& buffer) override { Shift(buffer, nullptr); }
    void ProcessDrivenInPlace(TBuffer& buffer, const TBuffer& drive) override { Shift(buffer, &drive); }
    void ProcessDriven(const TBuffer& input, const TBuffer& drive, TBuffer& output) override;

    float ProcessSample(float) override { return 0.0f; }
    float ProcessSampleDriven(float, float) override { return 0.0f; }
    void Process(const TBuffer&, TBuffer&) override {}

private:
    struct Voice {
        Voice(float firstPhase, unsigned diffusion, unsigned blockSize, float sampleRate);

        float startPhase;
        float phase;
        TUniversalCombFilter diffuser;
        std::unique_ptr<TBuffer> samples;
    };

    void Shift(TBuffer& buffer, const TBuffer* drive);
    void ReadVoices(const TBuffer& input);

    float mSampleRate;
    float mIncrement = 0.0f;
    float mHighpassFrequency;
    float mLowpassFrequency;
    TDelay mLine;
    TWindow mWindow;
    TFirstOrderFilter mHighpass;
    TFirstOrderFilter mLowpass;
    std::array<Voice, 2> mVoices;
};

} // namespace TDSP
