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

bool TPhaser::IsAtRest() const
{
    return std::ranges::all_of(mStages, [](const TFirstOrderFilter::Section& stage) { return IsQuiet(stage.state); });
}

void TPhaser::SetRange(float low, float high)
{
    mLowFrequency = low;
    mHighFrequency = high;
}

void TPhaser::Process(const TBuffer& input, TBuffer& sweep, TBuffer& output)
{
    const Channel buffers{input, sweep, output};
    ProcessChunks<1>({this}, {&buffers});
}

void TPhaser::ProcessPair(TPhaser& left, const Channel& leftBuffers, TPhaser& right, const Channel& rightBuffers)
{
    ProcessChunks<2>({&left, &right}, {&leftBuffers, &rightBuffers});
}

// The coefficients are looked up first, a vector at a time, which leaves only the recursion to go sample by sample.
template <size_t kCount>
void TPhaser::ProcessChunks(const std::array<TPhaser*, kCount>& phasers,
                            const std::array<const Channel*, kCount>& channels)
{
    std::array<Coefficients, kCount> coefficients;
    std::array<std::array<TFirstOrderFilter::Section, kStageCount>, kCount> stages;
    std::array<const float*, kCount> inputs;
    std::array<float*, kCount> outputs;
    for (size_t c = 0; c < kCount; ++c) {
        stages[c] = phasers[c]->mStages;
        inputs[c] = channels[c]->input.GetData();
        outputs[c] = channels[c]->output.GetData();
    }

    const size_t size = channels[0]->input.GetSize();
    for (size_t offset = 0; offset < size; offset += kChunkSize) {
        const size_t frames = std::min(kChunkSize, size - offset);
        for (size_t c = 0; c < kCount; ++c)
            phasers[c]->LookUpCoefficients(channels[c]->sweep.GetData() + offset, frames,
                                           channels[c]->input.GetSampleRate(), coefficients[c]);
        for (size_t i = 0; i < frames; ++i) {
            for (size_t c = 0; c < kCount; ++c) {
                const float dry = inputs[c][offset + i];
                float wet = dry;
                for (size_t k = 0; k < kStageCount; ++k) {
                    stages[c][k].coefficient = coefficients[c][k][i];
                    wet = stages[c][k].Allpass(wet);
                }
                outputs[c][offset + i] = wet * phasers[c]->mWetGain + dry;
            }
        }
    }
    for (size_t c = 0; c < kCount; ++c)
        phasers[c]->mStages = stages[c];
}

void TPhaser::LookUpCoefficients(float* sweep, size_t frames, float sampleRate, Coefficients& coefficients) const
{
    const float period = 1.0f / sampleRate;
    float range = mHighFrequency - mLowFrequency;
    for (size_t k = 0; k < kStageCount; ++k, range *= 2.0f) {
        const float floor = static_cast<float>(k + 1) * mLowFrequency;
        MapSamples(
            coefficients[k].data(), frames, [=](float position) { return (position * range + floor) * period; }, sweep);
        TFirstOrderFilter::GetCoefficientTable().LookupSamples(coefficients[k].data(), coefficients[k].data(), frames);
    }
    MapSamples(
        sweep, frames, [=](float position) { return position * range; }, sweep);
}

} // namespace TDSP
