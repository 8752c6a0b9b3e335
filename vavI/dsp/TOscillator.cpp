#include "dsp/TOscillator.h"

#include "dsp/Processor.h"

#include <atomic>
#include <numbers>

namespace TDSP {

namespace {

constexpr float kPinkCutoff = 5.0f;
/// The two poles of TBiquadFilter's lowpass at 1 Hz and q 0.5. They are run one by one, because in a float biquad
/// the gain of so low a filter rounds to nothing.
constexpr float kBrownCutoff = 0.558f;
constexpr float kSecondBrownCutoff = 1.792f;
constexpr double kRadiansPerCycle = 2.0 * std::numbers::pi;

/// Seeds that lie far apart, so that the oscillators of two channels don't move together.
uint64_t NextSeed()
{
    constexpr uint64_t kGoldenRatioStep = 0x9E3779B97F4A7C15;
    static std::atomic<uint64_t> made = 0;
    return ++made * kGoldenRatioStep;
}

double Fraction(double cycles)
{
    return cycles >= 0.0 && cycles < 1.0 ? cycles : cycles - std::floor(cycles);
}

} // namespace

std::unique_ptr<TOscillator> TOscillator::Create(Waveform waveform, float low, float high, const std::string& name)
{
    ProcessorType();
    return std::make_unique<TOscillator>(waveform, low, high, name);
}

TOscillator::TOscillator(Waveform waveform, float low, float high, const std::string& name)
    : TDSPObject(name, "TOscillator"), mWaveform(waveform), mLow(low), mHigh(high), mRandomState(NextSeed())
{
    mBrownFilter.SetCoefficient(kNominalSampleRate, kBrownCutoff);
    mSecondBrownFilter.SetCoefficient(kNominalSampleRate, kSecondBrownCutoff);
}

void TOscillator::Reset()
{
    SetPhase(0.0f);
    mSmoother.Reset();
    mBrownFilter.Reset();
    mSecondBrownFilter.Reset();
}

void TOscillator::SetPhase(float phase)
{
    mPhase = Fraction(phase);
}

float TOscillator::GetPhase() const
{
    // The very end of a cycle rounds up to a whole one.
    const auto phase = static_cast<float>(mPhase);
    return phase < 1.0f ? phase : 0.0f;
}

void TOscillator::GenerateFrom(TBuffer& buffer, float phase)
{
    SetPhase(phase);
    Generate(buffer);
}

template <typename Shape>
void TOscillator::GenerateSmoothed(TBuffer& buffer, Shape shape)
{
    const double step = GetPhaseStep(buffer);
    TFirstOrderFilter::Section smoother = mSmoother.Tuned(buffer.GetSampleRate(), mSmoothing);
    float* out = buffer.GetData();
    for (size_t i = 0; i < buffer.GetSize(); ++i) {
        out[i] = smoother.Lowpass(shape(static_cast<float>(mPhase)));
        mPhase = Fraction(mPhase + step);
    }
    mSmoother.Resume(smoother);
}

void TOscillator::Generate(TBuffer& buffer)
{
    const float low = mLow;
    const float high = mHigh;
    const float span = high - low;
    switch (mWaveform) {
    case Waveform::Sine:
        return GenerateSine(buffer);
    case Waveform::Square:
        return GenerateSmoothed(buffer, [=](float phase) { return phase < 0.5f ? high : low; });
    case Waveform::Triangle:
        return GenerateSmoothed(buffer, [=](float phase) { return low + 2.0f * span * std::fabs(phase - 0.5f); });
    case Waveform::RisingSaw:
        return GenerateSmoothed(buffer, [=](float phase) { return low + phase * span; });
    case Waveform::FallingSaw:
        return GenerateSmoothed(buffer, [=](float phase) { return high - phase * span; });
    case Waveform::WhiteNoise:
        return GenerateNoise(buffer);
    case Waveform::PinkNoise:
        GenerateNoise(buffer);
        return mSmoother.LowpassInPlace(kPinkCutoff, buffer);
    case Waveform::BrownNoise:
        return GenerateBrownNoise(buffer);
    case Waveform::SampleAndHold:
        return GenerateSampleAndHold(buffer);
    }
}

// Turning a unit vector costs a fraction of a sine for each sample. It starts from the phase again in every block, so
// its rounding never adds up.
void TOscillator::GenerateSine(TBuffer& buffer)
{
    const double step = GetPhaseStep(buffer);
    const double stepSine = std::sin(kRadiansPerCycle * step);
    const double stepCosine = std::cos(kRadiansPerCycle * step);
    const double amplitude = 0.5 * (mHigh - mLow);
    const double middle = mLow + amplitude;
    double sine = std::sin(kRadiansPerCycle * mPhase);
    double cosine = std::cos(kRadiansPerCycle * mPhase);
    float* out = buffer.GetData();
    for (size_t i = 0; i < buffer.GetSize(); ++i) {
        out[i] = static_cast<float>(middle + amplitude * sine);
        const double nextSine = sine * stepCosine + cosine * stepSine;
        cosine = cosine * stepCosine - sine * stepSine;
        sine = nextSine;
    }
    mPhase = Fraction(mPhase + step * buffer.GetSize());
}

void TOscillator::GenerateNoise(TBuffer& buffer)
{
    for (unsigned i = 0; i < buffer.GetSize(); ++i)
        buffer.SetSample(NextRandomValue(), i);
}

void TOscillator::GenerateBrownNoise(TBuffer& buffer)
{
    for (unsigned i = 0; i < buffer.GetSize(); ++i)
        buffer.SetSample(mSecondBrownFilter.GetSection().Lowpass(mBrownFilter.GetSection().Lowpass(NextRandomValue())),
                         i);
}

// The next value is drawn as the phase wraps, so that a cycle which ends with the block isn't missed.
void TOscillator::GenerateSampleAndHold(TBuffer& buffer)
{
    const double step = GetPhaseStep(buffer);
    for (unsigned i = 0; i < buffer.GetSize(); ++i) {
        buffer.SetSample(mHeld, i);
        if (mPhase + step >= 1.0)
            mHeld = NextRandomValue();
        mPhase = Fraction(mPhase + step);
    }
    mSmoother.LowpassInPlace(mSmoothing, buffer);
}

double TOscillator::GetPhaseStep(const TBuffer& buffer) const
{
    return static_cast<double>(mFrequency) / buffer.GetSampleRate();
}

// Knuth's linear congruential generator, of which only the top bits are good.
float TOscillator::NextRandomValue()
{
    constexpr int kBitsUsed = 24;
    mRandomState = mRandomState * 6364136223846793005u + 1442695040888963407u;
    const float uniform = static_cast<float>(mRandomState >> (64 - kBitsUsed)) / (1 << kBitsUsed);
    return mLow + uniform * (mHigh - mLow);
}

} // namespace TDSP
