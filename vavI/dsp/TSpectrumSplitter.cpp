#include "dsp/TSpectrumSplitter.h"

namespace TDSP {

namespace {

constexpr float kCrossoverQ = 0.707f;

} // namespace

std::unique_ptr<TSpectrumSplitter> TSpectrumSplitter::Create(const std::string& name)
{
    return std::make_unique<TSpectrumSplitter>(name);
}

TSpectrumSplitter::TSpectrumSplitter(const std::string& name) : TDSPObject(name, "TSpectrumSplitter") {}

void TSpectrumSplitter::Reset()
{
    mLowpass.Reset();
    mSecondLowpass.Reset();
}

void TSpectrumSplitter::SetCrossover(float sampleRate, float frequency)
{
    mLowpass.SetLowpass(sampleRate, frequency, kCrossoverQ);
    mSecondLowpass.SetLowpass(sampleRate, frequency, kCrossoverQ);
}

void TSpectrumSplitter::Split(const TBuffer& input, TBuffer& lowOutput, TBuffer& highOutput)
{
    TBiquadFilter::Section first = mLowpass.GetSection();
    TBiquadFilter::Section second = mSecondLowpass.GetSection();
    for (unsigned i = 0; i < input.GetSize(); ++i) {
        const float x = input.GetData()[i];
        const float low = second.Step(first.Step(x));
        lowOutput.SetSample(low, i);
        highOutput.SetSample(x - low, i);
    }
    mLowpass.GetSection() = first;
    mSecondLowpass.GetSection() = second;
}

} // namespace TDSP
