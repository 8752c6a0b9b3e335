#include "dsp/TWaveShaper.h"

#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace TDSP {

namespace {

/// A single sample comes without a sample rate, so its DC blocker is tuned once, for the nominal rate.
constexpr float kSampleDCBlockerFrequency = 30.0f;

/// A song's hundreds of shapers are of a few kinds and settings, so the program holds each curve once, for as long as
/// a shaper uses it. Never destroyed, as shapers may outlive the statics at exit.
std::shared_ptr<const TLookupTable> SharedTable(const TBuffer& curve, float curveMin, float curveMax)
{
    using Key = std::tuple<float, float, std::vector<float>>;
    static std::mutex& lock = *new std::mutex;
    static auto& tables = *new std::map<Key, std::weak_ptr<const TLookupTable>>;
    Key key{curveMin, curveMax, std::vector<float>(curve.GetData(), curve.GetData() + curve.GetSize())};
    const std::scoped_lock held(lock);
    std::weak_ptr<const TLookupTable>& shared = tables[std::move(key)];
    if (auto table = shared.lock())
        return table;
    auto table = std::make_shared<TLookupTable>(Interpolation::Linear, "Shaper Table");
    table->SetTable(curve, curveMin, curveMax);
    shared = table;
    return table;
}

/// For a kind without a curve of its own.
const std::shared_ptr<const TLookupTable>& NoCurve()
{
    static const auto& none =
        *new std::shared_ptr<const TLookupTable>(std::make_shared<TLookupTable>(Interpolation::Linear, "Shaper Table"));
    return none;
}

} // namespace

TWaveShaper::TWaveShaper(float antialiasCutoff, const std::string& name, const char* className)
    : TDSPObject(name, className), mTable(NoCurve())
{
    mAntialias.SetLowpass(1.0f, antialiasCutoff, kAntialiasQ);
    mDCBlocker.SetCoefficient(kNominalSampleRate, kSampleDCBlockerFrequency);
}

void TWaveShaper::Reset()
{
    mAntialias.Reset();
    mDCBlocker.Reset();
}

bool TWaveShaper::IsAtRest() const
{
    return mAntialias.IsAtRest() && mDCBlocker.IsAtRest() && IsQuiet(mTable->GetReader().Interpolated(0.0f));
}

void TWaveShaper::SetCurve(const TBuffer& curve, float curveMin, float curveMax)
{
    mTable = SharedTable(curve, curveMin, curveMax);
}

float TWaveShaper::ProcessSample(float x)
{
    return TWaveShaper::ProcessSampleDriven(x, 1.0f);
}

float TWaveShaper::ProcessSampleDriven(float x, float drive)
{
    const float shaped = mTable->GetReader().Interpolated(mAntialias.GetSection().Step(x) * drive);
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

void TWaveShaper::Shape(const TBuffer& input, TBuffer& output)
{
    ShapeSome<1>({this}, {&input}, {&output});
}

// The sections are copies, which the samples cannot alias and which therefore stay in registers.
template <size_t kCount>
void TWaveShaper::ShapeSome(const std::array<TWaveShaper*, kCount>& shapers,
                            const std::array<const TBuffer*, kCount>& inputs,
                            const std::array<TBuffer*, kCount>& outputs)
{
    std::array<TBiquadFilter::Section, kCount> antialias;
    std::array<TLookupTable::Reader, kCount> curves;
    std::array<TFirstOrderFilter::Section, kCount> dcBlocker;
    std::array<const float*, kCount> in;
    std::array<float*, kCount> out;
    for (size_t c = 0; c < kCount; ++c) {
        antialias[c] = shapers[c]->mAntialias.GetSection();
        curves[c] = shapers[c]->mTable->GetReader();
        dcBlocker[c] = shapers[c]->mDCBlocker.Tuned(outputs[c]->GetSampleRate(), kDCBlockerFrequency);
        in[c] = inputs[c]->GetData();
        out[c] = outputs[c]->GetData();
    }
    for (size_t i = 0; i < inputs[0]->GetSize(); ++i)
        for (size_t c = 0; c < kCount; ++c)
            out[c][i] = dcBlocker[c].Highpass(curves[c].Interpolated(antialias[c].Step(in[c][i])));
    for (size_t c = 0; c < kCount; ++c) {
        shapers[c]->mAntialias.GetSection() = antialias[c];
        shapers[c]->mDCBlocker.Resume(dcBlocker[c]);
    }
}

template void TWaveShaper::ShapeSome<2>(const std::array<TWaveShaper*, 2>&, const std::array<const TBuffer*, 2>&,
                                        const std::array<TBuffer*, 2>&);

} // namespace TDSP
