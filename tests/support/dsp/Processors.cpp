/*
 * Builds a named list of DSP objects, each with a closure that runs one block through it.
 * MakeProcessors passes one Collection through the Add functions, and the list keeps the order of
 * their calls. Small lambdas hide how the classes differ in their calls, and fill control signals
 * such as a sweep, a drive or a modulation with a constant in a spare buffer. Settings are made
 * after Add, on the reference it returns, and reach the stored closure because both use the same
 * object.
 */
#include "support/dsp/Processors.h"

#include "dsp/TConvolver.h"
#include "dsp/TDelayEffect.h"
#include "dsp/TFeedbackDelayNetwork.h"
#include "dsp/TFuzzShaper.h"
#include "dsp/THarmonicShaper.h"
#include "dsp/TLimiter.h"
#include "dsp/TOscillator.h"
#include "dsp/TParametricFilter.h"
#include "dsp/TPhaser.h"
#include "dsp/TPitchShaper.h"
#include "dsp/TSpectrumSplitter.h"
#include "dsp/TTapeShaper.h"
#include "dsp/TTubeShaper.h"
#include "support/dsp/Signals.h"

namespace marrowfen::test {

using namespace TDSP;

namespace {

constexpr float kRate = kNominalSampleRate;

// Gathers the processors and gives each its own spare buffer, sized for the largest block.
class Collection {
public:
    explicit Collection(unsigned frames) : blockSize(frames) {}

    /// `process` is given the object, the block, and a spare buffer of the block's size.
    template <typename Object, typename Process>
    Object& Add(const char* name, std::unique_ptr<Object> created, Process process)
    {
        // Shared, because the list entry and the closure both hold the object, and std::function
        // needs a closure that can be copied.
        const std::shared_ptr<Object> object = std::move(created);
        const std::shared_ptr<TBuffer> spare = TBuffer::Create(blockSize, kRate);
        processors.push_back({name, object, [=](TBuffer& block) {
                                  // The spare follows the length of a shorter block, so a control
                                  // signal is as long as the audio.
                                  spare->SetLength(block.GetSize());
                                  process(*object, block, *spare);
                              }});
        // The reference stays valid while the vector grows, since the object lives on the heap and
        // only pointers to it move.
        return *object;
    }

    const unsigned blockSize;
    std::vector<Processor> processors;
};

constexpr auto kInPlace = [](auto& object, TBuffer& block, TBuffer&) { object.ProcessInPlace(block); };
constexpr auto kOntoItself = [](auto& object, TBuffer& block, TBuffer&) { object.Process(block, block); };

void AddFilters(Collection& all)
{
    all.Add("biquad", TBiquadFilter::Create(), kOntoItself).SetPeak(kRate, 800, 0.4f, 6);
    all.Add("first_order", TFirstOrderFilter::Create(),
            [](auto& filter, TBuffer& block, TBuffer&) { filter.LowpassInPlace(800, block); });
    all.Add("parametric_sweep", TParametricFilter::Create(kRate), [](auto& filter, TBuffer& block, TBuffer& hertz) {
        hertz.Fill(900);
        filter.BandpassSweep(hertz, 3, block, block);
    });
    // One output goes to the spare and is dropped, while the other replaces the block.
    const auto split = [](auto& splitter, TBuffer& block, TBuffer& low) { splitter.Split(block, low, block); };
    all.Add("splitter", TSpectrumSplitter::Create(), split).SetCrossover(kRate, 500);

    auto& phaser = all.Add("phaser", TPhaser::Create(), [](auto& stages, TBuffer& block, TBuffer& sweep) {
        sweep.Fill(0.3f);
        stages.Process(block, sweep, block);
    });
    phaser.SetDepth(1);
    phaser.SetRange(100, 800);
}

void AddDynamics(Collection& all)
{
    all.Add("envelope", TEnvelopeDetector::Create(150, 40, 0),
            [](auto& detector, TBuffer& block, TBuffer&) { detector.ProcessPeak(block); });
    const auto linked = [](auto& compressor, TBuffer& block, TBuffer& input) {
        // ProcessLinked takes lists of input and output buffers, here of one channel. The copy
        // keeps the input apart from the block, which becomes the output.
        input.Copy(block);
        TBuffer *inputs[] = {&input}, *outputs[] = {&block};
        compressor.ProcessLinked(inputs, outputs, 1);
    };
    all.Add("compressor", TCompressor::CreateWithSettings(5, 20, 3, -20), linked);
}

void AddDelays(Collection& all)
{
    const auto modulate = [](auto& effect, TBuffer& block, TBuffer& modulation) {
        modulation.Fill(0.37f);
        effect.Process(block, modulation, block);
    };
    for (const bool shaped : {false, true}) {
        auto& effect =
            all.Add(shaped ? "shaped_delay_effect" : "delay_effect", TDelayEffect::Create(kRate, 50), modulate);
        effect.SetMix(0.5f);
        effect.SetFeedback(0.7f);
        // The same class is listed twice, with and without a shaper as its feedback filter.
        effect.SetFeedbackFilter(shaped ? TTapeShaper::Create(0.75f, 0.2f) : nullptr);
        // The second call leaves nothing to glide over the first block.
        effect.SetDelayTime(10);
        effect.SetDelayTime(10);
    }

    const float delaysMs[] = {7, 11, 13, 17};
    const float cutoffs[] = {4000, 4000, 4000, 4000};
    // Four rows of four. Each row has length 1, as 4 * 0.25 = 1, and any two are at right angles,
    // so the matrix alone keeps the energy of what it mixes.
    const float matrix[] = {.5f, .5f, .5f, .5f, .5f, -.5f, .5f, -.5f, .5f, .5f, -.5f, -.5f, .5f, -.5f, -.5f, .5f};
    auto& network = all.Add("network", TFeedbackDelayNetwork::Create(4, delaysMs, all.blockSize, kRate), kOntoItself);
    network.SetFeedbackMatrix(matrix);
    network.SetUniformDecayGain(0.7f);
    network.SetFirstOrderCutoffs(cutoffs);

    all.Add("comb", TUniversalCombFilter::Create(CombMode::Allpass, 300, all.blockSize), kInPlace);
    // The impulse response is noise from the default seed, so it is the same in each list made.
    all.Add("convolver", TConvolver::Create(*ToBuffer(Noise(511, 0.05f)), all.blockSize, 0), kOntoItself);
}

void AddShapers(Collection& all)
{
    const auto driven = [](auto& shaper, TBuffer& block, TBuffer& drive) {
        drive.Fill(4);
        shaper.ProcessDrivenInPlace(block, drive);
    };
    all.Add("tape", TTapeShaper::Create(0.75f, 0.2f), kInPlace);
    all.Add("tube", TTubeShaper::Create(TubeKind::Asymmetric, 0.1f, 0.11f), driven);
    all.Add("fuzz", TFuzzShaper::Create(0.1f, 1500, 800), driven);
    all.Add("harmonic", THarmonicShaper::Create(*ToBuffer({1, 0.5f, 0.3f, 0.2f, 0.1f})), kInPlace);
    all.Add("pitch", TPitchShaper::Create(4096, kRate, all.blockSize, 1500, 800), driven).SetPitchChange(0.5f);
}

void AddOscillators(Collection& all)
{
    // The oscillators get no input signal, just the block to generate into.
    const auto generate = [](auto& oscillator, TBuffer& block, TBuffer&) { oscillator.Generate(block); };
    all.Add("sine", TOscillator::Create(Waveform::Sine, 0, 1), generate).SetFrequency(7);
    all.Add("triangle", TOscillator::Create(Waveform::Triangle, 0, 1), generate).SetFrequency(7);
}

} // namespace

std::vector<Processor> MakeProcessors(unsigned blockSize)
{
    Collection all(blockSize);
    AddFilters(all);
    AddDynamics(all);
    AddDelays(all);
    AddShapers(all);
    AddOscillators(all);
    // A plain return would copy the list, since a member of a local object is not moved
    // implicitly.
    return std::move(all.processors);
}

} // namespace marrowfen::test
