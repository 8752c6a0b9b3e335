/*
 * Filters a stereo signal through up to five biquad filters per side, run one after the other. A
 * static table describes the bands, and its order is shared by the control nodes, the filter pairs
 * and the signal path. The constructor makes the nodes from that table, and SetBand later turns
 * their values into filter tunings. The nodes last as long as the effect, while the filters exist
 * only between CreateDSP and DeleteDSP, so CreateDSP tunes every band afresh from its nodes.
 */
#include "effects/DEQBay.h"

#include "dsp/TBiquadFilter.h"

#include <algorithm>

namespace marrowfen {

namespace {

using TDSP::TBiquadFilter;

// In decibels, both as boost and as cut.
constexpr float kLargestGain = 18.0f;

// The label is what the node holds, and hertz is what the filters are tuned to. They can differ:
// "35" on the low shelf tunes to 70 Hz.
struct Step {
    const char* label;
    float hertz;
};

// A null gainName means that the band gets no gain node, and its tune function is then passed 0
// dB, which it ignores.
struct BandDesign {
    const char* frequencyName;
    const char* gainName;
    std::vector<Step> steps;
    void (*tune)(TBiquadFilter& filter, float sampleRate, float hertz, float gainDb);
};

/// The peak narrows as it grows, so that small corrections are broad and large ones aimed.
float PeakQ(float gainDb)
{
    // Boosts and cuts of the same size get the same Q: 0.28 at 0 dB, and about 0.42 at 18 dB
    // either way.
    return static_cast<float>(0.28 + std::abs(gainDb) * 0.007777777);
}

// Songs store the labels, so those of the shelves stay as they are, whatever frequency each stands for.
const std::array<BandDesign, DEQBay::kBandCount>& BandDesigns()
{
    // Built on the first call, which the first constructor makes, so later calls from SetBand only
    // read it.
    static const std::array<BandDesign, DEQBay::kBandCount> designs{{
        {"LowCutFreq",
         nullptr,
         {{"50", 50}, {"80", 80}, {"160", 160}, {"300", 300}},
         [](TBiquadFilter& filter, float rate, float hertz, float) { filter.SetHighpass(rate, hertz, 0.8f); }},
        {"LowShelfFreq",
         "LowShelfGain",
         {{"35", 70}, {"60", 120}, {"110", 220}, {"220", 440}},
         [](TBiquadFilter& filter, float rate, float hertz, float db) { filter.SetLowShelf(rate, hertz, 0.9f, db); }},
        {"PeakFreq",
         "PeakGain",
         {{"360", 360}, {"700", 700}, {"1600", 1600}, {"3200", 3200}, {"4800", 4800}, {"7000", 7000}},
         [](TBiquadFilter& filter, float rate, float hertz, float db) { filter.SetPeak(rate, hertz, PeakQ(db), db); }},
        {"HighShelfFreq",
         "HighShelfGain",
         {{"10000", 3000}, {"12000", 4500}, {"14000", 6750}, {"16000", 10125}},
         [](TBiquadFilter& filter, float rate, float hertz, float db) { filter.SetHighShelf(rate, hertz, 0.75f, db); }},
        {"HighCutFreq",
         nullptr,
         {{"4000", 4000}, {"8000", 8000}, {"12000", 12000}, {"16000", 16000}},
         [](TBiquadFilter& filter, float rate, float hertz, float) { filter.SetLowpass(rate, hertz, 0.6f); }},
    }};
    return designs;
}

std::vector<std::string> ChoicesOf(const BandDesign& design)
{
    std::vector<std::string> choices{kSwitchOff};
    for (const Step& step : design.steps)
        choices.emplace_back(step.label);
    return choices;
}

/// Null for a band that is off.
const Step* ChosenStep(const BandDesign& design, const DControlStringNode& frequency)
{
    // The result points into the static table, so it stays valid after the call.
    for (const Step& step : design.steps)
        if (frequency.Equals(step.label))
            return &step;
    return nullptr;
}

} // namespace

struct DEQBay::DSP {
    struct Filters {
        bool on = false;
        TBiquadFilter left;
        TBiquadFilter right;

        void Reset()
        {
            left.Reset();
            right.Reset();
        }
    };

    float sampleRate = 0.0f;
    std::array<Filters, kBandCount> bands;
};

DEQBay::DEQBay(std::string_view name) : DEffectBay(name)
{
    for (size_t band = 0; band < kBandCount; ++band) {
        const BandDesign& design = BandDesigns()[band];
        // Bound by reference, so the assignments below fill mBands itself; a cut's gain stays
        // null.
        auto& [frequency, gain] = mBands[band];
        frequency = MakeChild<DControlStringNode>(design.frequencyName, kSwitchOff);
        frequency->SetChoices(ChoicesOf(design));
        Observe({frequency});
        if (design.gainName) {
            gain = MakeChild<DControlFloatNode>(design.gainName, -kLargestGain, kLargestGain, 0.0f, "dB");
            Observe({gain});
        }
    }
    AddChannel("channel1");
    AddChannel("channel2");
}

// Defined here because the unique_ptr needs the complete DSP type to delete it.
DEQBay::~DEQBay() = default;

std::unique_ptr<DNode> DEQBay::Clone() const
{
    return CloneAs<DEQBay>();
}

void DEQBay::TargetValueChanged(const DMessagePtr& message)
{
    for (size_t band = 0; band < kBandCount; ++band) {
        const auto& [frequency, gain] = mBands[band];
        if (IsAbout(message, *frequency) || (gain && IsAbout(message, *gain)))
            SetBand(band);
    }
    // The base class acts on the bypass switch, which would go unheard without this call.
    DEffectBay::TargetValueChanged(message);
}

void DEQBay::SetBand(size_t band)
{
    // StartDSP already holds this lock when it reaches here through CreateDSP, so the lock has to
    // allow the same thread in again.
    const DScopedLock lock(DSPLock());
    // A change made while there are no filters isn't lost, since CreateDSP reads the nodes.
    if (!mDSP || band >= kBandCount)
        return;
    const BandDesign& design = BandDesigns()[band];
    const auto& [frequency, gain] = mBands[band];
    DSP::Filters& filters = mDSP->bands[band];

    const Step* step = ChosenStep(design, *frequency);
    filters.on = step != nullptr;
    // What the filters held when the band went off would thump when it comes back.
    if (!step)
        return filters.Reset();
    for (TBiquadFilter* filter : {&filters.left, &filters.right})
        design.tune(*filter, mDSP->sampleRate, step->hertz, gain ? gain->GetValue() : 0.0f);
}

void DEQBay::CreateDSP(unsigned, float sampleRate, const DMessagePtr&)
{
    mDSP = std::make_unique<DSP>();
    // Must come before the loop, as SetBand tunes with this rate.
    mDSP->sampleRate = sampleRate;
    for (size_t band = 0; band < kBandCount; ++band)
        SetBand(band);
}

void DEQBay::DeleteDSP()
{
    mDSP.reset();
}

void DEQBay::ResetDSP()
{
    // Clears the bands that are off too. The base class calls this only once CreateDSP has run, so
    // mDSP isn't checked.
    for (DSP::Filters& filters : mDSP->bands)
        filters.Reset();
}

// A band that is off keeps what it remembers, as it does while the others work.
bool DEQBay::IsAtRest() const
{
    return std::ranges::all_of(mDSP->bands, [](const DSP::Filters& filters) {
        return !filters.on || (filters.left.IsAtRest() && filters.right.IsAtRest());
    });
}

void DEQBay::Rest(const DEffectBlock&)
{
    for (DSP::Filters& filters : mDSP->bands)
        if (filters.on)
            filters.Reset();
}

void DEQBay::EffectProcess(const DEffectBlock& block)
{
    // The filters then work on the outputs in place, so with every band off the input passes
    // unchanged.
    for (unsigned channel = 0; channel < kEffectChannels; ++channel)
        block.outputs[channel]->Copy(*block.inputs[channel]);
    std::array<TBiquadFilter*, kBandCount> left;
    std::array<TBiquadFilter*, kBandCount> right;
    size_t count = 0;
    for (DSP::Filters& filters : mDSP->bands) {
        if (filters.on) {
            left[count] = &filters.left;
            // Only this line advances the count, so both sides share an index. With just bands 0
            // and 2 on, they fill slots 0 and 1; the slots from count on stay unset, and the spans
            // leave them out.
            right[count++] = &filters.right;
        }
    }
    TBiquadFilter::ProcessPairInSeries(std::span(left.data(), count), *block.outputs[0], std::span(right.data(), count),
                                       *block.outputs[1]);
}

} // namespace marrowfen
