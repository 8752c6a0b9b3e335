// Each impulse starts as a rough sketch, which is then given a flat spectrum and its outline in time by turns. Each
// step undoes less of the other's work than the one before, until both hold.

#include "effects/ReverbImpulses.h"

#include "dsp/SampleMath.h"
#include "dsp/TFourierTransform.h"

#include <algorithm>
#include <array>
#include <numbers>

namespace marrowfen {

namespace {

using TDSP::TBuffer;

constexpr unsigned kFrames = 511;
constexpr unsigned kLog2TransformSize = 11;
constexpr int kRounds = 200;
constexpr int kFinishingRounds = 20;

/// No other frame comes closer to the peak than this.
constexpr float kHeadroom = 0.99f;

struct Stretch {
    unsigned end;
    float shareOfEnergy;
};

struct Outline {
    float (*sketch)(unsigned frame);
    std::array<float, 6> beginning;
    unsigned peakFrame;
    float peak;
    float energy;
    float gainAtZeroHertz;
    std::array<Stretch, 4> stretches;
};

/// From -1 to 1, and a function of the frame alone.
float NoiseAt(unsigned frame)
{
    uint32_t bits = (frame + 1) * 0x9E3779B9u;
    bits = (bits ^ (bits >> 16)) * 0x85EBCA6Bu;
    bits = (bits ^ (bits >> 13)) * 0xC2B2AE35u;
    return static_cast<float>(static_cast<int32_t>(bits ^ (bits >> 16))) / 0x1p31f;
}

float NoiseBurst(unsigned frame)
{
    constexpr float kCentre = 199.0f;
    constexpr float kWidth = 100.0f;
    const float distance = (static_cast<float>(frame) - kCentre) / kWidth;
    return NoiseAt(frame) * std::exp(-distance * distance);
}

/// From half the sample rate down to nothing.
float FallingSweep(unsigned frame)
{
    const double time = frame;
    return static_cast<float>(std::cos(std::numbers::pi * (time - time * time / (2.0 * kFrames))));
}

constexpr Outline kGathered{.sketch = NoiseBurst,
                            .beginning = {0.0f, 0.000238f, 0.000405f, -0.000427f, 0.001458f, 0.000149f},
                            .peakFrame = 176,
                            .peak = 0.182969f,
                            .energy = 0.9955f,
                            .gainAtZeroHertz = 0.886f,
                            .stretches = {{{136, 0.1f}, {199, 0.4f}, {262, 0.4f}, {kFrames, 0.1f}}}};

constexpr Outline kSpread{.sketch = FallingSweep,
                          .beginning = {0.0f, -0.00239f, 0.004968f, -0.007773f, 0.01082f, -0.014172f},
                          .peakFrame = 55,
                          .peak = 0.068077f,
                          .energy = 0.9786f,
                          .gainAtZeroHertz = 0.967f,
                          .stretches = {{{126, 0.25f}, {246, 0.25f}, {372, 0.25f}, {kFrames, 0.25f}}}};

void SetEnergy(float* first, float* end, float energy)
{
    float present = 0.0f;
    for (const float* sample = first; sample != end; ++sample)
        present += *sample * *sample;
    const float gain = std::sqrt(energy / present);
    std::transform(first, end, first, [gain](float sample) { return sample * gain; });
}

void SetGainAtZeroHertz(TBuffer& impulse, float gain)
{
    float sum = 0.0f;
    for (unsigned frame = 0; frame < kFrames; ++frame)
        sum += impulse.GetData()[frame];
    impulse.AddScalarInPlace((gain - sum) / kFrames);
}

void FitOutline(TBuffer& impulse, const Outline& outline)
{
    float* samples = impulse.GetData();
    SetGainAtZeroHertz(impulse, outline.gainAtZeroHertz);
    impulse.ClearRange(kFrames, impulse.GetSize());
    unsigned first = 0;
    for (const Stretch& stretch : outline.stretches) {
        SetEnergy(samples + first, samples + stretch.end, stretch.shareOfEnergy * outline.energy);
        first = stretch.end;
    }
    impulse.Clip(-kHeadroom * outline.peak, kHeadroom * outline.peak);
    std::ranges::copy(outline.beginning, samples);
    samples[outline.peakFrame] = outline.peak;
}

/// Keeps every bin's phase and makes its gain 1.
void Flatten(TDSP::TComplexBuffer& spectrum, float transformSize)
{
    float* real = spectrum.GetReal().GetData();
    float* imaginary = spectrum.GetImaginary().GetData();
    for (unsigned bin = 1; bin < spectrum.GetSize(); ++bin) {
        const float gain = transformSize * std::sqrt(real[bin] * real[bin] + imaginary[bin] * imaginary[bin]);
        real[bin] /= gain;
        imaginary[bin] /= gain;
    }
}

std::unique_ptr<TBuffer> Design(const Outline& outline)
{
    const auto transform = TDSP::TFourierTransform::Create(kLog2TransformSize);
    TDSP::TComplexBuffer spectrum(transform->GetBinCount(), TDSP::kNominalSampleRate);
    TBuffer work(transform->GetSize(), TDSP::kNominalSampleRate);
    for (unsigned frame = 0; frame < kFrames; ++frame)
        work.SetSample(outline.sketch(frame), frame);
    FitOutline(work, outline);

    for (int round = 0; round < kRounds; ++round) {
        transform->Forward(work, spectrum);
        Flatten(spectrum, static_cast<float>(transform->GetSize()));
        transform->Inverse(spectrum, work);
        FitOutline(work, outline);
    }
    // Clipping takes a little of the energy that was just set, so the outline alone has the last few rounds.
    for (int round = 0; round < kFinishingRounds; ++round)
        FitOutline(work, outline);

    auto impulse = TBuffer::Create(kFrames, TDSP::kNominalSampleRate);
    impulse->Copy(work);
    return impulse;
}

} // namespace

const TBuffer& GetReverbImpulse(ReverbImpulse impulse)
{
    // Both at once, so that a change of type on the audio thread finds the other one ready.
    static const std::array impulses{Design(kGathered), Design(kSpread)};
    return *impulses[static_cast<size_t>(impulse)];
}

} // namespace marrowfen
