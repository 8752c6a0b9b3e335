/*
 * Each block passes a highpass into the delay line, and two windowed taps read it back. Each tap's
 * signal is then multiplied by the drive, if there is one, and smeared by an allpass comb of its
 * own. The sum goes through the base class's antialias filter, curve and DC blocker, and last
 * through a lowpass. Every operation that changes a buffer ends in Shift. Phases, line and filters
 * carry on from block to block until Reset.
 */
#include "dsp/TPitchShaper.h"

#include "dsp/ShaperCurves.h"

#include <cstdio>

namespace TDSP {

namespace {

constexpr float kAntialiasCutoff = 0.15f;
constexpr double kCurveCeiling = 3.0;
constexpr double kCurveDepth = 0.1;
constexpr float kCurveSpan = 2.0f;

/// In samples. They share no factor, so the two voices' echoes don't coincide.
constexpr unsigned kFirstDiffusion = 517;
constexpr unsigned kSecondDiffusion = 523;

// Jumps to the opposite end and drops the overshoot: 1.003 becomes 0 and -0.003 becomes 1. The
// phase thus stays within 0 and 1, on which the window index in ReadVoices relies.
float WrapPhase(float phase)
{
    if (phase > 1.0f)
        return 0.0f;
    return phase >= 0.0f ? phase : 1.0f;
}

} // namespace

TPitchShaper::Voice::Voice(float firstPhase, unsigned diffusion, unsigned blockSize, float sampleRate)
    : startPhase(firstPhase),
      phase(firstPhase),
      diffuser(CombMode::Allpass, diffusion, blockSize),
      samples(TBuffer::Create(blockSize, sampleRate))
{
}

std::unique_ptr<TPitchShaper> TPitchShaper::Create(unsigned windowLength, float sampleRate, unsigned blockSize,
                                                   float lowpassFrequency, float highpassFrequency,
                                                   const std::string& name)
{
    return std::make_unique<TPitchShaper>(windowLength, sampleRate, blockSize, lowpassFrequency, highpassFrequency,
                                          name);
}

TPitchShaper::TPitchShaper(unsigned windowLength, float sampleRate, unsigned blockSize, float lowpassFrequency,
                           float highpassFrequency, const std::string& name)
    : TWaveShaper(kAntialiasCutoff, name, "TPitchShaper"),
      mSampleRate(sampleRate),
      mHighpassFrequency(highpassFrequency),
      mLowpassFrequency(lowpassFrequency),
      mLine(windowLength, sampleRate, Interpolation::Linear),
      mWindow(WindowType::Sine, windowLength),
      mVoices{Voice(0.0f, kFirstDiffusion, blockSize, sampleRate), Voice(0.5f, kSecondDiffusion, blockSize, sampleRate)}
{
    std::printf("TPitchShaper: %g\n", sampleRate);
    SetCurve(*SampleValveCurve(kCurveCeiling, kCurveDepth, kCurveSpan), -kValveCurveReach, kValveCurveReach);
}

void TPitchShaper::Reset()
{
    TWaveShaper::Reset();
    mLine.Reset();
    mHighpass.Reset();
    mLowpass.Reset();
    for (Voice& voice : mVoices) {
        // Puts the voices half a sweep apart again. The increment stays, so the pitch ratio
        // outlives a Reset.
        voice.phase = voice.startPhase;
        voice.diffuser.Reset();
    }
}

// A tap whose delay grows by 1 - ratio with every sample reads the signal at `ratio` times its speed.
void TPitchShaper::SetPitchChange(float ratio)
{
    // For a window of 1000, a ratio of 2 moves the phase by -0.001 a sample and a ratio of 0.5 by
    // 0.0005. A ratio of 1 stops the sweep.
    if (mSampleRate == 0.0f)
        std::puts("SetPitchChange: SampleRate 0");
    else
        mIncrement = (1.0f - ratio) / static_cast<float>(mWindow.GetShape().GetSize());
}

void TPitchShaper::ProcessDriven(const TBuffer& input, const TBuffer& drive, TBuffer& output)
{
    // The copy comes before the drive is read, so the drive must not be the output buffer.
    output.Copy(input);
    Shift(output, &drive);
}

void TPitchShaper::Shift(TBuffer& buffer, const TBuffer* drive)
{
    ReadVoices(buffer);
    for (Voice& voice : mVoices) {
        // Applied after the taps, each gain meets the sample it came with; ahead of the line it
        // would be delayed and swept too.
        if (drive)
            voice.samples->MultiplyInPlace(*drive);
        voice.diffuser.ProcessInPlace(*voice.samples);
    }
    buffer.Add(*mVoices[0].samples, *mVoices[1].samples);
    // Not ProcessInPlace, which this class overrides with Shift and which would call back here
    // without end.
    Shape(buffer, buffer);
    mLowpass.LowpassInPlace(mLowpassFrequency, buffer);
}

void TPitchShaper::ReadVoices(const TBuffer& input)
{
    for (Voice& voice : mVoices)
        voice.samples->SetLength(input.GetSize());

    const float* window = mWindow.GetShape().GetData();
    const auto longestDelay = static_cast<float>(mWindow.GetShape().GetSize() - 1);
    TFirstOrderFilter::Section highpass = mHighpass.Tuned(input.GetSampleRate(), mHighpassFrequency);
    for (unsigned i = 0; i < input.GetSize(); ++i) {
        mLine.WriteSample(highpass.Highpass(input.GetData()[i]));
        for (Voice& voice : mVoices) {
            const float delay = longestDelay * voice.phase;
            // The delay runs from 0 to the window's length less 1, so it also serves as the index
            // into the window.
            voice.samples->SetSample(mLine.ReadSample(delay) * window[WholeSamples(delay)], i);
            voice.phase = WrapPhase(voice.phase + mIncrement);
        }
    }
    // Hands the copy's memory back, so that the next block goes on where this one ended.
    mHighpass.Resume(highpass);
}

} // namespace TDSP
