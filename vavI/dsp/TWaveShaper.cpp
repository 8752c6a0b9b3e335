#include "dsp/TWaveShaper.h"

namespace TDSP {

namespace {

/// A single sample comes without a sample rate, so its DC blocker is tuned once, for the nominal rate.
constexpr float kSampleDCBlockerFrequency = 30.0f;

} // namespace

TWaveShaper::TWaveShaper(float antialiasCutoff, const std::string& name, const char* className)
    : TDSPObject(name, className)
{
    mAntialias.SetLowpass(1.0f, antialiasCutoff, kAntialiasQ);
    mDCBlocker.SetCoefficient(kNominalSampleRate, kSampleDCBlockerFrequency);
}

void TWaveShaper::Reset()
{
    mAntialias.Reset();
    mDCBlocker.Reset();
}

void TWaveShaper::SetCurve(const TBuffer& curve, float curveMin, float curveMax)
{
    mTable.SetTable(curve, curveMin, curveMax);
}

float TWaveShaper::ProcessSample(float x)
{
    return TWaveShaper::ProcessSampleDriven(x, 1.0f);
}

float TWaveShaper::ProcessSampleDriven(float x, float drive)
{
    const float shaped = mTable.GetReader().Interpolated(mAntialias.GetSection().Step(x) * drive);
    return mDCBlocker.GetSection().Highpass(shaped);
}

void TWaveShaper::ProcessInPlace(TBuffer& buffer)
{
    Shape(buffer, buffer);
}

void TWaveShaper::Process(const TBuffer& input, TBuffer& output)
{
    Shape(input, output);
}

void TWaveShaper::ProcessDrivenInPlace(TBuffer& buffer, const TBuffer& drive)
{
    buffer.MultiplyInPlace(drive);
    ProcessInPlace(buffer);
}

void TWaveShaper::ProcessDriven(const TBuffer& input, const TBuffer& drive, TBuffer& output)
{
    output.Multiply(input, drive);
    ProcessInPlace(output);
}

void TWaveShaper::ProcessDrivenPairInPlace(TBuffer& buffer, TWaveShaper& other, TBuffer& otherBuffer,
                                           const TBuffer& drive)
{
    ProcessDrivenInPlace(buffer, drive);
    other.ProcessDrivenInPlace(otherBuffer, drive);
}

void TWaveShaper::Shape(const TBuffer& input, TBuffer& output)
{
    TBiquadFilter::Section antialias = mAntialias.GetSection();
    const TLookupTable::Reader curve = mTable.GetReader();
    TFirstOrderFilter::Section dcBlocker = mDCBlocker.Tuned(output.GetSampleRate(), kDCBlockerFrequency);
    const float* in = input.GetData();
    float* out = output.GetData();
    for (size_t i = 0; i < input.GetSize(); ++i)
        out[i] = dcBlocker.Highpass(curve.Interpolated(antialias.Step(in[i])));
    mAntialias.GetSection() = antialias;
    mDCBlocker.Resume(dcBlocker);
}

} // namespace TDSP
