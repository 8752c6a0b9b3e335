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
    Fuzz(buffer, nullptr);
}

void TFuzzShaper::ProcessDrivenInPlace(TBuffer& buffer, const TBuffer& drive)
{
    Fuzz(buffer, drive.GetData());
}

void TFuzzShaper::Fuzz(TBuffer& buffer, const float* drive)
{
    const float sampleRate = buffer.GetSampleRate();
    TBiquadFilter::Section antialias = mAntialias.GetSection();
    TFirstOrderFilter::Section highpass = mHighpass.Tuned(sampleRate, mHighpassFrequency);
    TFirstOrderFilter::Section lowpass = mLowpass.Tuned(sampleRate, mLowpassFrequency);
    TFirstOrderFilter::Section dcBlocker = mDCBlocker.Tuned(sampleRate, kDCBlockerFrequency);
    float* samples = buffer.GetData();

    for (size_t i = 0; i < buffer.GetSize(); ++i)
        samples[i] = highpass.Highpass(antialias.Step(samples[i])) * (drive ? drive[i] : 1.0f);
    buffer.Clip(mCentre - kClipReach, mCentre + kClipReach);
    for (size_t i = 0; i < buffer.GetSize(); ++i)
        samples[i] = dcBlocker.Highpass(lowpass.Lowpass(samples[i]));

    mAntialias.GetSection() = antialias;
    mHighpass.Resume(highpass);
    mLowpass.Resume(lowpass);
    mDCBlocker.Resume(dcBlocker);
}

} // namespace TDSP
