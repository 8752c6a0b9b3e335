/*
 * Sends each sample through a chain of first-order allpass stages, then scales the result and adds
 * the dry sample. Process and ProcessPair both lead to ProcessChunks, which turns a chunk of sweep
 * positions into coefficients for each stage before it runs the recursion. The sweep buffer is
 * working space and is overwritten. The stages' states carry from call to call, so buffers must
 * come in signal order.
 */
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
    // Looking at the states is enough, since a stage's coefficient is set anew before each use.
    return std::ranges::all_of(mStages, [](const TFirstOrderFilter::Section& stage) { return IsQuiet(stage.state); });
}

void TPhaser::SetRange(float low, float high)
{
    // The stages' states are kept, so the range can change between buffers without a restart. It
    // is read again for each chunk's lookup.
    mLowFrequency = low;
    mHighFrequency = high;
}

void TPhaser::Process(const TBuffer& input, TBuffer& sweep, TBuffer& output)
{
    const Channel buffers{input, sweep, output};
    ProcessChunks<1>({this}, {&buffers});
}

// The left input's length governs both sides. Each side needs a sweep buffer of its own, because
// the left's is rewritten before the right's is handled.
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
    std::array<const Coefficients*, kCount> sources;
    std::array<std::array<TFirstOrderFilter::Section, kStageCount>, kCount> stages;
    std::array<const float*, kCount> inputs;
    std::array<float*, kCount> outputs;
    for (size_t c = 0; c < kCount; ++c) {
        // The loop works on copies of the stages, stored back at the end, so the two phasers must
        // be different objects.
        stages[c] = phasers[c]->mStages;
        inputs[c] = channels[c]->input.GetData();
        outputs[c] = channels[c]->output.GetData();
    }

    const size_t size = channels[0]->input.GetSize();
    for (size_t offset = 0; offset < size; offset += kChunkSize) {
        const size_t frames = std::min(kChunkSize, size - offset);
        // Both sides of a stereo phaser mostly sweep alike, and the lookups are the larger part of the work. A side
        // that shares the first's coefficients is compared before the first's lookup turns its sweep into hertz.
        std::array<bool, kCount> shared{};
        for (size_t c = 1; c < kCount; ++c)
            shared[c] = SweepsAlike(*phasers[c], *channels[c], *phasers[0], *channels[0], offset, frames);
        // Channel 0 has to go first: a sharing channel copies its rewritten sweep, and so ends
        // with the contents that its own lookup would have left.
        for (size_t c = 0; c < kCount; ++c) {
            float* sweep = channels[c]->sweep.GetData() + offset;
            sources[c] = &coefficients[shared[c] ? 0 : c];
            if (shared[c])
                std::copy_n(channels[0]->sweep.GetData() + offset, frames, sweep);
            else
                phasers[c]->LookUpCoefficients(sweep, frames, channels[c]->input.GetSampleRate(), coefficients[c]);
        }
        for (size_t i = 0; i < frames; ++i) {
            for (size_t c = 0; c < kCount; ++c) {
                // The dry sample is taken before the output is written, so the output may be the
                // input.
                const float dry = inputs[c][offset + i];
                float wet = dry;
                for (size_t k = 0; k < kStageCount; ++k) {
                    stages[c][k].coefficient = (*sources[c])[k][i];
                    wet = stages[c][k].Allpass(wet);
                }
                outputs[c][offset + i] = wet * phasers[c]->mWetGain + dry;
            }
        }
    }
    for (size_t c = 0; c < kCount; ++c)
        phasers[c]->mStages = stages[c];
}

bool TPhaser::SweepsAlike(const TPhaser& phaser, const Channel& buffers, const TPhaser& other,
                          const Channel& otherBuffers, size_t offset, size_t frames)
{
    // The comparison is exact, and any difference only costs the side a lookup of its own.
    const float* sweep = buffers.sweep.GetData() + offset;
    return phaser.mLowFrequency == other.mLowFrequency && phaser.mHighFrequency == other.mHighFrequency &&
           buffers.input.GetSampleRate() == otherBuffers.input.GetSampleRate() &&
           std::equal(sweep, sweep + frames, otherBuffers.sweep.GetData() + offset);
}

void TPhaser::LookUpCoefficients(float* sweep, size_t frames, float sampleRate, Coefficients& coefficients) const
{
    const float period = 1.0f / sampleRate;
    float range = mHighFrequency - mLowFrequency;
    // Stage k starts at k + 1 times the low frequency, and its width doubles with each stage. With
    // a range of 100 to 500 Hz, the first stage sweeps 100 to 500, the second 200 to 1000 and the
    // third 300 to 1900. Multiplying by the period turns hertz into the fraction of the sample
    // rate that the table is read by.
    for (size_t k = 0; k < kStageCount; ++k, range *= 2.0f) {
        const float floor = static_cast<float>(k + 1) * mLowFrequency;
        MapSamples(
            coefficients[k].data(), frames, [=](float position) { return (position * range + floor) * period; }, sweep);
        TFirstOrderFilter::GetCoefficientTable().LookupSamples(coefficients[k].data(), coefficients[k].data(), frames);
    }
    // Must wait until the loop is done, since each stage reads the original positions from this
    // buffer.
    MapSamples(
        sweep, frames, [=](float position) { return position * range; }, sweep);
}

} // namespace TDSP
