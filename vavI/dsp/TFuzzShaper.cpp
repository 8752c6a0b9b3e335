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
    Fuzz(std::array{Channel(*this, buffer)}, nullptr);
}

void TFuzzShaper::ProcessDrivenInPlace(TBuffer& buffer, const TBuffer& drive)
{
    Fuzz(std::array{Channel(*this, buffer)}, drive.GetData());
}

void TFuzzShaper::ProcessDrivenPairInPlace(TBuffer& buffer, TWaveShaper& other, TBuffer& otherBuffer,
                                           const TBuffer& drive)
{
    auto* twin = dynamic_cast<TFuzzShaper*>(&other);
    if (!twin || otherBuffer.GetSize() != buffer.GetSize())
        return TWaveShaper::ProcessDrivenPairInPlace(buffer, other, otherBuffer, drive);
    Fuzz(std::array{Channel(*this, buffer), Channel(*twin, otherBuffer)}, drive.GetData());
}

TFuzzShaper::Channel::Channel(TFuzzShaper& owner, TBuffer& samples)
    : shaper(owner),
      antialias(owner.mAntialias.GetSection()),
      highpass(owner.mHighpass.Tuned(samples.GetSampleRate(), owner.mHighpassFrequency)),
      lowpass(owner.mLowpass.Tuned(samples.GetSampleRate(), owner.mLowpassFrequency)),
      dcBlocker(owner.mDCBlocker.Tuned(samples.GetSampleRate(), kDCBlockerFrequency)),
      buffer(samples)
{
}

void TFuzzShaper::Channel::Resume() const
{
    shaper.mAntialias.GetSection() = antialias;
    shaper.mHighpass.Resume(highpass);
    shaper.mLowpass.Resume(lowpass);
    shaper.mDCBlocker.Resume(dcBlocker);
}

template <size_t kCount>
void TFuzzShaper::Fuzz(std::array<Channel, kCount> channels, const float* drive)
{
    const size_t frames = channels[0].buffer.GetSize();
    std::array<float*, kCount> samples;
    for (size_t c = 0; c < kCount; ++c)
        samples[c] = channels[c].buffer.GetData();

    for (size_t i = 0; i < frames; ++i)
        for (size_t c = 0; c < kCount; ++c)
            samples[c][i] =
                channels[c].highpass.Highpass(channels[c].antialias.Step(samples[c][i])) * (drive ? drive[i] : 1.0f);
    for (const Channel& channel : channels)
        channel.buffer.Clip(channel.shaper.mCentre - kClipReach, channel.shaper.mCentre + kClipReach);
    for (size_t i = 0; i < frames; ++i)
        for (size_t c = 0; c < kCount; ++c)
            samples[c][i] = channels[c].dcBlocker.Highpass(channels[c].lowpass.Lowpass(samples[c][i]));

    for (const Channel& channel : channels)
        channel.Resume();
}

} // namespace TDSP
