#include "dsp/TPhaser.h"

#include "dsp/SampleLoops.h"

#include <algorithm>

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
    for (size_t offset = 0; offset < input.GetSize(); offset += kChunkSize) {
        ProcessChunk(input.GetData() + offset, sweep.GetData() + offset, output.GetData() + offset,
                     std::min(kChunkSize, input.GetSize() - offset), input.GetSampleRate());
    }
}

// The coefficients are looked up first, a vector at a time, which leaves only the recursion to go sample by sample.
void TPhaser::ProcessChunk(const float* input, float* sweep, float* output, size_t frames, float sampleRate)
{
    const float period = 1.0f / sampleRate;
    float range = mHighFrequency - mLowFrequency;
    float coefficients[kStageCount][kChunkSize];
    for (size_t k = 0; k < kStageCount; ++k, range *= 2.0f) {
        const float floor = static_cast<float>(k + 1) * mLowFrequency;
        MapSamples(
            coefficients[k], frames, [=](float position) { return (position * range + floor) * period; }, sweep);
        TFirstOrderFilter::GetCoefficientTable().LookupSamples(coefficients[k], coefficients[k], frames);
    }
    MapSamples(
        sweep, frames, [=](float position) { return position * range; }, sweep);

    auto stages = mStages;
    for (size_t i = 0; i < frames; ++i) {
        float wet = input[i];
        for (size_t k = 0; k < kStageCount; ++k) {
            stages[k].coefficient = coefficients[k][i];
            wet = stages[k].Allpass(wet);
        }
        output[i] = wet * mWetGain + input[i];
    }
    mStages = stages;
}

} // namespace TDSP
