#include "dsp/TFuzzShaper.h"

namespace TDSP {

namespace {

constexpr float kAntialiasCutoff = 0.15f;
constexpr float kClipReach = 0.2f;

} // namespace

std::unique_ptr<TFuzzShaper> TFuzzShaper::Create(float centre, float highpassFrequency, float lowpassFrequency,
                                                 const std::string& name)
{
    return std::make_unique<TFuzzShaper>(centre, highpassFrequency, lowpassFrequency, name);
}

TFuzzShaper::TFuzzShaper(float centre, float highpassFrequency, float lowpassFrequency, const std::string& name)
    : TWaveShaper(kAntialiasCutoff, name, "TFuzzShaper"),
      mCentre(centre),
      mHighpassFrequency(highpassFrequency),
      mLowpassFrequency(lowpassFrequency)
{
}

void TFuzzShaper::Reset()
{
    TWaveShaper::Reset();
    mHighpass.Reset();
    mLowpass.Reset();
}

void TFuzzShaper::ProcessInPlace(TBuffer& buffer)
{
    Fuzz<1>({this}, {&buffer}, nullptr);
}

void TFuzzShaper::ProcessDrivenInPlace(TBuffer& buffer, const TBuffer& drive)
{
    Fuzz<1>({this}, {&buffer}, drive.GetData());
}

void TFuzzShaper::ProcessDrivenPairInPlace(TBuffer& buffer, TWaveShaper& other, TBuffer& otherBuffer,
                                           const TBuffer& drive)
{
    auto* twin = dynamic_cast<TFuzzShaper*>(&other);
    if (!twin || otherBuffer.GetSize() != buffer.GetSize())
        return TWaveShaper::ProcessDrivenPairInPlace(buffer, other, otherBuffer, drive);
    Fuzz<2>({this, twin}, {&buffer, &otherBuffer}, drive.GetData());
}

// The sections are copies, which the samples cannot alias and which therefore stay in registers.
template <size_t kCount>
void TFuzzShaper::Fuzz(const std::array<TFuzzShaper*, kCount>& shapers, const std::array<TBuffer*, kCount>& buffers,
                       const float* drive)
{
    std::array<TBiquadFilter::Section, kCount> antialias;
    std::array<TFirstOrderFilter::Section, kCount> highpass, lowpass, dcBlocker;
    std::array<float*, kCount> samples;
    for (size_t c = 0; c < kCount; ++c) {
        TFuzzShaper& shaper = *shapers[c];
        const float sampleRate = buffers[c]->GetSampleRate();
        antialias[c] = shaper.mAntialias.GetSection();
        highpass[c] = shaper.mHighpass.Tuned(sampleRate, shaper.mHighpassFrequency);
        lowpass[c] = shaper.mLowpass.Tuned(sampleRate, shaper.mLowpassFrequency);
        dcBlocker[c] = shaper.mDCBlocker.Tuned(sampleRate, kDCBlockerFrequency);
        samples[c] = buffers[c]->GetData();
    }

    const size_t frames = buffers[0]->GetSize();
    for (size_t i = 0; i < frames; ++i)
        for (size_t c = 0; c < kCount; ++c)
            samples[c][i] = highpass[c].Highpass(antialias[c].Step(samples[c][i])) * (drive ? drive[i] : 1.0f);
    for (size_t c = 0; c < kCount; ++c)
        buffers[c]->Clip(shapers[c]->mCentre - kClipReach, shapers[c]->mCentre + kClipReach);
    for (size_t i = 0; i < frames; ++i)
        for (size_t c = 0; c < kCount; ++c)
            samples[c][i] = dcBlocker[c].Highpass(lowpass[c].Lowpass(samples[c][i]));

    for (size_t c = 0; c < kCount; ++c) {
        TFuzzShaper& shaper = *shapers[c];
        shaper.mAntialias.GetSection() = antialias[c];
        shaper.mHighpass.Resume(highpass[c]);
        shaper.mLowpass.Resume(lowpass[c]);
        shaper.mDCBlocker.Resume(dcBlocker[c]);
    }
}

} // namespace TDSP
