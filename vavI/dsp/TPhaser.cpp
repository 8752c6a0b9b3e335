#include "dsp/TPhaser.h"

namespace TDSP {

std::unique_ptr<TPhaser> TPhaser::Create(const std::string& name)
{
    return std::make_unique<TPhaser>(name);
}

TPhaser::TPhaser(const std::string& name) : TDSPObject(name, "TPhaser")
{
    // Builds the table now rather than in the first block.
    TFirstOrderFilter::GetCoefficientTable();
}

void TPhaser::Reset()
{
    mStages = {};
}

void TPhaser::SetRange(float low, float high)
{
    mLowFrequency = low;
    mHighFrequency = high;
}

void TPhaser::Process(const TBuffer& input, TBuffer& sweep, TBuffer& output)
{
    const TLookupTable::Reader table = TFirstOrderFilter::GetCoefficientTable().GetReader();
    const float period = 1.0f / input.GetSampleRate();
    const float low = mLowFrequency;
    const float range = mHighFrequency - low;
    const float wetGain = mWetGain;
    const float* in = input.GetData();
    float* position = sweep.GetData();
    float* out = output.GetData();

    auto stages = mStages;
    for (size_t i = 0; i < input.GetSize(); ++i) {
        float swept = position[i] * range;
        float wet = in[i];
        for (size_t k = 0; k < kStageCount; ++k, swept *= 2.0f) {
            stages[k].coefficient = table.Interpolated((swept + static_cast<float>(k + 1) * low) * period);
            wet = stages[k].Allpass(wet);
        }
        position[i] = swept;
        out[i] = wet * wetGain + in[i];
    }
    mStages = stages;
}

} // namespace TDSP
