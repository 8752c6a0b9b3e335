#include "effects/DDistortionBay.h"

#include "dsp/TCompressor.h"
#include "dsp/TFuzzShaper.h"
#include "dsp/TPitchShaper.h"
#include "dsp/TScratch.h"
#include "dsp/TSpectrumSplitter.h"
#include "dsp/TTubeShaper.h"
#include "engine/DControlPort.h"
#include "foundation/AudioThreadRules.h"

#include <algorithm>
#include <functional>

namespace marrowfen {

namespace {

using TDSP::TBuffer;

enum BandIndex : size_t { kLow, kMid, kHigh };

constexpr float kHighestLevel = 7.9432821f; // 18 dB
constexpr float kLeastDrive = 3.1622777f;   // 10 dB
constexpr float kStartDrive = 17.782795f;   // 25 dB
constexpr float kMostDrive = 316.22775f;    // 50 dB
constexpr float kMostCompressionDb = 30.0f;

constexpr float kRollOffHertz = 6000.0f;
constexpr float kRollOffQ = 0.65f;
constexpr float kShaperBias = 0.1f;
constexpr unsigned kPitchWindowFrames = 4096;

struct BandDesign {
    const char* name;
    float attackMs;
    float releaseMs;
    float ratio;
    /// The fuzz has its highpass at the first and its lowpass at the second; the pitch shapers the other way round.
    float firstHertz;
    float secondHertz;
    float tubeAntialiasHertz;
};

constexpr BandDesign kBandDesigns[DDistortionBay::kBandCount] = {
    {"Low", 20.0f, 100.0f, 4.0f, 300.0f, 500.0f, 5000.0f},
    {"Mid", 5.0f, 20.0f, 3.0f, 1500.0f, 800.0f, 5000.0f},
    {"High", 2.5f, 10.0f, 2.0f, 6000.0f, 2000.0f, 10000.0f},
};

constexpr char kFuzzShape[] = "Fuzz";

struct PitchShape {
    const char* name;
    float ratio;
    /// Takes the place of the low band's second frequency.
    float lowBandHighpassHertz;
};

constexpr PitchShape kPitchShapes[] = {
    {"Down", 0.5f, 800.0f}, {"DD", 0.25f, 800.0f},        {"Up", 2.0f, 300.0f},
    {"3rd", 1.25f, 500.0f}, {"4th", 4.0f / 3.0f, 500.0f}, {"5th", 1.5f, 500.0f},
};

std::vector<std::string> ShapeNames()
{
    std::vector<std::string> names{kFuzzShape};
    for (const PitchShape& shape : kPitchShapes)
        names.emplace_back(shape.name);
    return names;
}

/// What a band's shapers are: the fuzz, then each pitch shape in turn, and past them the valve.
using ShaperKind = size_t;
constexpr ShaperKind kFuzzShaper = 0;
constexpr ShaperKind kValveShaper = std::size(kPitchShapes) + 1;

/// A shape that is none of the choices, as only a preset can hold, is a valve.
ShaperKind ShaperKindOf(const DControlStringNode& shape)
{
    if (shape.Equals(kFuzzShape))
        return kFuzzShaper;
    for (size_t pitch = 0; pitch < std::size(kPitchShapes); ++pitch)
        if (shape.Equals(kPitchShapes[pitch].name))
            return pitch + 1;
    return kValveShaper;
}

std::unique_ptr<TDSP::TWaveShaper> MakeShaper(ShaperKind kind, size_t band, unsigned frames, float sampleRate)
{
    const BandDesign& design = kBandDesigns[band];
    if (kind == kFuzzShaper)
        return TDSP::TFuzzShaper::Create(kShaperBias, design.firstHertz, design.secondHertz);
    if (kind == kValveShaper)
        return TDSP::TTubeShaper::Create(TDSP::TubeKind::Asymmetric, kShaperBias,
                                         design.tubeAntialiasHertz / sampleRate);
    const PitchShape& pitch = kPitchShapes[kind - 1];
    const float highpassHertz = band == kLow ? pitch.lowBandHighpassHertz : design.secondHertz;
    auto shaper = TDSP::TPitchShaper::Create(kPitchWindowFrames, sampleRate, frames, design.firstHertz, highpassHertz);
    shaper->SetPitchChange(pitch.ratio);
    return shaper;
}

} // namespace

struct DDistortionBay::DSP {
    struct Channel {
        TDSP::TSpectrumSplitter lowSplitter{"LowCrossover"};
        TDSP::TSpectrumSplitter highSplitter{"HighCrossover"};
        std::array<std::unique_ptr<TDSP::TWaveShaper>, kBandCount> shapers;
        /// The shaper of a band whose shape is the fuzz, which runs beside the others; otherwise null.
        std::array<TDSP::TFuzzShaper*, kBandCount> fuzzes{};
        TDSP::TBiquadFilter rollOff{"Distortion Roll Off"};
    };

    DSP(unsigned maxFrames, float rate) : maxFrames(maxFrames), sampleRate(rate)
    {
        for (Channel& channel : channels)
            channel.rollOff.SetLowpass(sampleRate, kRollOffHertz, kRollOffQ);
        for (size_t band = 0; band < kBandCount; ++band) {
            const BandDesign& design = kBandDesigns[band];
            compressors[band] = TDSP::TCompressor::CreateWithSettings(design.attackMs, design.releaseMs, design.ratio,
                                                                      0.0f, std::string(design.name) + "Compressor");
        }
    }

    /// The pitch shapers are built for the longest block, so that a shorter one needs nothing new.
    const unsigned maxFrames;
    float sampleRate;
    std::array<Channel, kEffectChannels> channels;
    std::array<std::unique_ptr<TDSP::TCompressor>, kBandCount> compressors;
    std::array<bool, kBandCount> compresses{};
    /// What each band's shapers were built for. Another shape is built on the main thread, and until then the band
    /// sounds as it did.
    std::array<ShaperKind, kBandCount> shaperKinds{};
    /// Builds the shapers that the bands' shapes ask for, on the main thread.
    DMessagePtr shapeJob;
    /// Whether a shape has changed that no job has been sent for yet.
    bool shapeJobOwed = false;
};

namespace {

/// A band's shapers for both channels, built without the effect's lock.
struct BuiltShapers {
    size_t band;
    ShaperKind kind;
    std::array<std::unique_ptr<TDSP::TWaveShaper>, kEffectChannels> shapers;
};

} // namespace

DDistortionBay::DDistortionBay(std::string_view name) : DEffectBay(name)
{
    AddChannel("channel1");
    AddChannel("channel2");
    for (const BandDesign& design : kBandDesigns)
        AddFloatParameter(std::string(design.name) + "Level", 0.0f, kHighestLevel, 1.0f, kUnitsGain);
    for (const BandDesign& design : kBandDesigns)
        AddFloatParameter(std::string(design.name) + "Drive", kLeastDrive, kMostDrive, kStartDrive, kUnitsDrive);

    AddParameters({&mLowCrossover, &mHighCrossover});
    Observe({&mLowCrossover, &mHighCrossover});
    for (size_t band = 0; band < kBandCount; ++band) {
        const std::string prefix = kBandDesigns[band].name;
        auto& [shape, on, compression] = mBands[band];
        shape = MakeChild<DControlStringNode>(prefix + "DistortionShape", kFuzzShape);
        shape->SetChoices(ShapeNames());
        on = MakeChild<DControlStringNode>(prefix + "DistortionOn", kSwitchOff);
        on->SetChoices({kSwitchOff, kSwitchOn});
        compression = MakeChild<DControlFloatNode>(prefix + "Compression", 0.0f, kMostCompressionDb, 0.0f, "dB");
        Observe({shape, compression});
    }
}

DDistortionBay::~DDistortionBay() = default;

std::unique_ptr<DNode> DDistortionBay::Clone() const
{
    return CloneAs<DDistortionBay>();
}

void DDistortionBay::TargetValueChanged(const DMessagePtr& message)
{
    ApplyChange(message);
    DEffectBay::TargetValueChanged(message);
}

void DDistortionBay::ApplyChange(const DMessagePtr& notice)
{
    const DScopedLock lock(DSPLock());
    if (!mDSP)
        return;
    if (IsAbout(notice, mLowCrossover) || IsAbout(notice, mHighCrossover))
        UpdateCrossovers();
    for (size_t band = 0; band < kBandCount; ++band) {
        if (IsAbout(notice, *mBands[band].compression))
            UpdateCompressors();
        if (IsAbout(notice, *mBands[band].shape))
            ApplyShape(band);
    }
}

void DDistortionBay::UpdateCrossovers()
{
    for (DSP::Channel& channel : mDSP->channels) {
        channel.lowSplitter.SetCrossover(mDSP->sampleRate, mLowCrossover.GetValue());
        channel.highSplitter.SetCrossover(mDSP->sampleRate, mHighCrossover.GetValue());
    }
}

void DDistortionBay::UpdateCompressors()
{
    for (size_t band = 0; band < kBandCount; ++band) {
        const float decibels = mBands[band].compression->GetValue();
        mDSP->compresses[band] = decibels > 0.0f;
        mDSP->compressors[band]->SetThreshold(-decibels, true);
    }
}

// A shape changed in the audio thread's turn waits for the main thread to build its shapers, as the audio thread
// builds nothing and the shapers' shared tables are looked up under a lock; it comes in a few milliseconds later.
void DDistortionBay::ApplyShape(size_t band)
{
    if (!DAudioTurn::IsActive())
        return BuildShapers(band);
    mDSP->shapeJobOwed = true;
    AskForShapers();
}

/// A job that is still out, or that its last look at the shapes has not sent, may not have seen this change: then the
/// next block asks again.
void DDistortionBay::AskForShapers()
{
    if (mDSP->shapeJobOwed && mDSP->shapeJob.use_count() == 1 && TrySendMessage(FindApplication(), mDSP->shapeJob))
        mDSP->shapeJobOwed = false;
}

/// Off the audio thread, under DSPLock: the shapers that the bands' shapes ask for and do not have, which a pitch
/// shaper takes more than a tenth of a millisecond to make. The blocks go on with the old ones meanwhile.
DEffectBay::DSPBuild DDistortionBay::PlanShapers()
{
    std::vector<BuiltShapers> wanted;
    for (size_t band = 0; band < kBandCount; ++band)
        if (const ShaperKind kind = ShaperKindOf(*mBands[band].shape); mDSP->shaperKinds[band] != kind)
            wanted.push_back({.band = band, .kind = kind, .shapers = {}});
    if (wanted.empty())
        return nullptr;
    auto built = std::make_shared<std::vector<BuiltShapers>>(std::move(wanted));
    return [this, built, frames = mDSP->maxFrames, sampleRate = mDSP->sampleRate] {
        for (BuiltShapers& each : *built)
            for (auto& shaper : each.shapers)
                shaper = MakeShaper(each.kind, each.band, frames, sampleRate);
        // What they replace comes back in their place, to be freed without the lock.
        return [this, built] {
            for (BuiltShapers& each : *built)
                InstallShapers(each.band, each.kind, each.shapers);
        };
    };
}

void DDistortionBay::BuildShapers(size_t band)
{
    const ShaperKind kind = ShaperKindOf(*mBands[band].shape);
    ChannelShapers shapers;
    for (auto& shaper : shapers)
        shaper = MakeShaper(kind, band, mDSP->maxFrames, mDSP->sampleRate);
    InstallShapers(band, kind, shapers);
}

/// Swaps the shapers in, and the ones that they replace out.
void DDistortionBay::InstallShapers(size_t band, ShaperKind kind, ChannelShapers& shapers)
{
    for (unsigned index = 0; index < kEffectChannels; ++index) {
        DSP::Channel& channel = mDSP->channels[index];
        channel.shapers[band].swap(shapers[index]);
        channel.fuzzes[band] = dynamic_cast<TDSP::TFuzzShaper*>(channel.shapers[band].get());
    }
    mDSP->shaperKinds[band] = kind;
}

void DDistortionBay::CreateDSP(unsigned maxFrames, float sampleRate, const DMessagePtr&)
{
    mDSP = std::make_unique<DSP>(maxFrames, sampleRate);
    mDSP->shapeJob = MakeMainThreadBuild([this] { return PlanShapers(); });
    UpdateCrossovers();
    UpdateCompressors();
    for (size_t band = 0; band < kBandCount; ++band)
        BuildShapers(band);
}

void DDistortionBay::DeleteDSP()
{
    mDSP.reset();
}

void DDistortionBay::ResetDSP()
{
    for (DSP::Channel& channel : mDSP->channels) {
        channel.lowSplitter.Reset();
        channel.highSplitter.Reset();
        channel.rollOff.Reset();
        for (const auto& shaper : channel.shapers)
            shaper->Reset();
    }
    for (const auto& compressor : mDSP->compressors)
        compressor->Reset();
}

bool DDistortionBay::IsDistorted(size_t band) const
{
    return mBands[band].on->GetIndex() > 0;
}

template <class Visit>
void DDistortionBay::VisitWorkingParts(Visit visit) const
{
    for (DSP::Channel& channel : mDSP->channels) {
        visit(channel.lowSplitter);
        visit(channel.highSplitter);
        for (size_t band = 0; band < kBandCount; ++band)
            if (IsDistorted(band))
                visit(*channel.shapers[band]);
        if (IsDistorted(kMid) || IsDistorted(kHigh))
            visit(channel.rollOff);
    }
}

// A compressor's envelope falls toward its threshold rather than to zero, and does not come to rest with the filters.
bool DDistortionBay::IsAtRest() const
{
    bool atRest = std::ranges::none_of(mDSP->compresses, std::identity());
    VisitWorkingParts([&](const auto& part) { atRest = atRest && part.IsAtRest(); });
    return atRest;
}

void DDistortionBay::Rest(const DEffectBlock&)
{
    AskForShapers();
    VisitWorkingParts([](auto& part) { part.Reset(); });
}

// Every band is written whole before it is read, so the scratch's leftovers never reach the output.
void DDistortionBay::EffectProcess(const DEffectBlock& block)
{
    AskForShapers();
    TDSP::TScratch::Lease scratch;
    const auto take = [&] { return &scratch.Take(block.frames, mDSP->sampleRate); };
    Works works;
    for (Work& work : works) {
        for (size_t band = 0; band < kBandCount; ++band) {
            work.bands[band] = take();
            work.compressed[band] = take();
        }
        work.aboveLow = take();
    }

    auto& [left, right] = mDSP->channels;
    const auto& [leftWork, rightWork] = works;
    TDSP::TSpectrumSplitter::SplitPair(left.lowSplitter, {*block.inputs[0], *leftWork.bands[kLow], *leftWork.aboveLow},
                                       right.lowSplitter,
                                       {*block.inputs[1], *rightWork.bands[kLow], *rightWork.aboveLow});
    TDSP::TSpectrumSplitter::SplitPair(
        left.highSplitter, {*leftWork.aboveLow, *leftWork.bands[kMid], *leftWork.bands[kHigh]}, right.highSplitter,
        {*rightWork.aboveLow, *rightWork.bands[kMid], *rightWork.bands[kHigh]});
    for (unsigned index = 0; index < kEffectChannels; ++index)
        block.outputs[index]->Clear();
    ShapeBands(block, works);
    CompressBands(works);
    for (size_t band = 0; band < kBandCount; ++band)
        AddBand(band, block, works);

    // The low band's harmonics don't reach high enough to need taming.
    if (IsDistorted(kMid) || IsDistorted(kHigh))
        TDSP::TBiquadFilter::ProcessPair(left.rollOff, *block.outputs[0], right.rollOff, *block.outputs[1]);
}

void DDistortionBay::ShapeBands(const DEffectBlock& block, const Works& works)
{
    constexpr size_t kMostFuzzes = kBandCount * kEffectChannels;
    std::array<TDSP::TFuzzShaper*, kMostFuzzes> fuzzes;
    std::array<TBuffer*, kMostFuzzes> fuzzed;
    std::array<const TBuffer*, kMostFuzzes> drives;
    size_t fuzzCount = 0;
    for (size_t band = 0; band < kBandCount; ++band) {
        if (!IsDistorted(band))
            continue;
        const TBuffer& drive = *block.controls[kBandCount + band];
        for (unsigned index = 0; index < kEffectChannels; ++index) {
            DSP::Channel& channel = mDSP->channels[index];
            if (!channel.fuzzes[band]) {
                channel.shapers[band]->ProcessDrivenInPlace(*works[index].bands[band], drive);
                continue;
            }
            fuzzes[fuzzCount] = channel.fuzzes[band];
            fuzzed[fuzzCount] = works[index].bands[band];
            drives[fuzzCount++] = &drive;
        }
    }
    TDSP::TFuzzShaper::ProcessDrivenTogether(std::span(fuzzes).first(fuzzCount), std::span(fuzzed).first(fuzzCount),
                                             std::span(drives).first(fuzzCount));
}

void DDistortionBay::CompressBands(const Works& works)
{
    const auto& [left, right] = works;
    std::array<std::array<const TBuffer*, kEffectChannels>, kBandCount> inputs;
    std::array<std::array<TBuffer*, kEffectChannels>, kBandCount> outputs;
    std::array<TDSP::TCompressor::Linked, kBandCount> compressors;
    size_t count = 0;
    for (size_t band = 0; band < kBandCount; ++band) {
        if (!mDSP->compresses[band])
            continue;
        inputs[band] = {left.bands[band], right.bands[band]};
        outputs[band] = {left.compressed[band], right.compressed[band]};
        compressors[count++] = {mDSP->compressors[band].get(), inputs[band].data(), outputs[band].data()};
    }
    TDSP::TCompressor::ProcessLinkedTogether(std::span(compressors).first(count), kEffectChannels);
}

void DDistortionBay::AddBand(size_t band, const DEffectBlock& block, const Works& works)
{
    const TBuffer& level = *block.controls[band];
    for (unsigned index = 0; index < kEffectChannels; ++index) {
        const Work& work = works[index];
        const TBuffer* signal = mDSP->compresses[band] ? work.compressed[band] : work.bands[band];
        block.outputs[index]->AddProduct(*signal, level);
    }
}

} // namespace marrowfen
