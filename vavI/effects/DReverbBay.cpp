#include "effects/DReverbBay.h"

#include "dsp/TConvolver.h"
#include "dsp/TDelay.h"
#include "dsp/TFeedbackDelayNetwork.h"
#include "dsp/TScratch.h"
#include "dsp/TTapeShaper.h"
#include "effects/ReverbImpulses.h"
#include "foundation/AudioThreadRules.h"

#include <algorithm>
#include <array>

namespace marrowfen {

namespace {

using TDSP::TBiquadFilter;
using TDSP::TBuffer;

constexpr unsigned kLinesPerSide = 4;
constexpr unsigned kLineCount = kLinesPerSide * kEffectChannels;
using PerLine = std::array<float, kLinesPerSide>;
using AllLines = std::array<float, kLineCount>;

constexpr char kNoReverb[] = "None";
constexpr int64_t kTailFrames = 44100;
constexpr float kMonoGain = 0.707f;
constexpr float kLongestPreDelaySeconds = 0.2f;
constexpr float kShareOfOtherSide = 0.5f;

constexpr float kDriveWidth = 0.1f;
constexpr float kDriveAntialias = 0.2f;
constexpr float kGainIntoDrive = 6.0f;
constexpr float kGainOutOfDrive = 0.5f;

/// "size" is the time in which the sound falls to this: 60 dB.
constexpr double kDecayedGain = 0.001;
constexpr float kUndampedHertz = 10000.0f;
constexpr float kFullyDampedHertz = 1000.0f;
constexpr PerLine kCutoffRatios{0.6f, 0.9f, 1.1f, 1.4f};

struct Type {
    const char* name;
    float preDelaySeconds;
    void (*setTone)(TBiquadFilter& tone, float sampleRate);
    ReverbImpulse impulse;
    bool driven;
};

void Scoop(TBiquadFilter& tone, float sampleRate)
{
    tone.SetPeak(sampleRate, 3000.0f, 0.33f, -6.0f);
}

// The first also stands for every name that is none of them.
constexpr Type kTypes[] = {
    {"Sweet", 0.04f, Scoop, ReverbImpulse::Gathered, false},
    {"Shiny", 0.02f, [](TBiquadFilter& tone, float) { tone.SetPassThrough(); }, ReverbImpulse::Gathered, false},
    {"Dirty", 0.04f, [](TBiquadFilter& tone, float rate) { tone.SetLowpass(rate, 5000.0f, 0.6f); },
     ReverbImpulse::Spread, true},
    {"Dark", 0.02f, [](TBiquadFilter& tone, float rate) { tone.SetLowpass(rate, 1400.0f, 0.6f); },
     ReverbImpulse::Gathered, false},
    {"Whip", 0.12f, Scoop, ReverbImpulse::Gathered, false},
};

const Type& TypeOf(const DControlStringNode& node)
{
    for (const Type& type : kTypes)
        if (node.Equals(type.name))
            return type;
    return kTypes[0];
}

struct NetworkDesign {
    /// In samples. They are all prime, so that no two lines' repeats pile up.
    std::array<unsigned, kLinesPerSide> lengths;
    PerLine inputGains;
};

constexpr NetworkDesign kNetworkDesigns[kEffectChannels] = {
    {{1451, 1783, 2111, 2543}, {-0.17f, 0.26f, -0.19f, 0.23f}},
    {{1613, 1979, 2213, 2671}, {0.16f, -0.27f, 0.18f, -0.24f}},
};

/// Spreads each line over all four and loses nothing, so the lines' own gains alone set the decay.
constexpr float kFeedbackMatrix[kLinesPerSide * kLinesPerSide] = {
    0.5f,  -0.5f, -0.5f, -0.5f, //
    -0.5f, 0.5f,  -0.5f, -0.5f, //
    -0.5f, -0.5f, 0.5f,  -0.5f, //
    -0.5f, -0.5f, -0.5f, 0.5f,
};

/// A value for each line of both sides, from the side and the line's place in it.
template <typename Value, typename Make>
std::array<Value, kLineCount> ForEachLine(Make&& make)
{
    std::array<Value, kLineCount> values;
    for (unsigned side = 0; side < kEffectChannels; ++side)
        for (unsigned line = 0; line < kLinesPerSide; ++line)
            values[side * kLinesPerSide + line] = make(kNetworkDesigns[side], line);
    return values;
}

/// Both sides in one network, whose lines are damped side by side. No line feeds the other side's.
std::unique_ptr<TDSP::TFeedbackDelayNetwork> MakeNetwork(unsigned frames, float sampleRate)
{
    // Lines no longer than they need be: every block writes and reads each, and the less they hold in all, the more
    // of them the cache keeps. One sample more, lest the time in milliseconds round down.
    unsigned longest = 0;
    for (const NetworkDesign& design : kNetworkDesigns)
        longest = std::max(longest, *std::ranges::max_element(design.lengths));
    AllLines lineMs;
    lineMs.fill(static_cast<float>(longest + 1) / sampleRate / TDSP::kSecondsPerMillisecond);
    auto network = TDSP::TFeedbackDelayNetwork::Create(kLineCount, lineMs.data(), frames, sampleRate);
    network->SetDelayLengths(
        ForEachLine<unsigned>([](const NetworkDesign& design, unsigned line) { return design.lengths[line]; }).data());
    network->SetLineInputGains(
        ForEachLine<float>([](const NetworkDesign& design, unsigned line) { return design.inputGains[line]; }).data());
    std::array<float, kLineCount * kLineCount> matrix{};
    for (unsigned side = 0; side < kEffectChannels; ++side)
        for (unsigned to = 0; to < kLinesPerSide; ++to)
            std::copy_n(kFeedbackMatrix + to * kLinesPerSide, kLinesPerSide,
                        matrix.begin() + (side * kLinesPerSide + to) * kLineCount + side * kLinesPerSide);
    network->SetFeedbackMatrix(matrix.data());
    return network;
}

} // namespace

struct DReverbBay::DSP {
    DSP(unsigned maxFrames, float rate)
        : sampleRate(rate),
          frames(maxFrames),
          preDelay(TDSP::WholeSamples(kLongestPreDelaySeconds * rate) + maxFrames, rate, TDSP::Interpolation::None,
                   "PreDelay"),
          network(MakeNetwork(maxFrames, rate))
    {
    }

    /// Leaves in `mono` what the network is fed, but for the tone, which the network runs in its own pass.
    void Excite(const TBuffer& left, const TBuffer& right, TBuffer& mono)
    {
        mono.Add(left, right);
        mono.Scale(kMonoGain);
        if (type->driven) {
            mono.Scale(kGainIntoDrive);
            drive.ProcessInPlace(mono);
            mono.Scale(kGainOutOfDrive);
        }
        preDelay.Write(mono);
        holdsInput = true;
        preDelay.ReadSeconds(mono, type->preDelaySeconds);
        convolver->Process(mono, mono);
    }

    /// Counts the silence that comes in, which has passed through the whole excitation once it has filled every sample
    /// that the pre-delay and the convolver hold, and the tone has fallen quiet. Then their memory is all silence, and
    /// a silent block would feed the network nothing but silence.
    bool HasPassedOnAllSilence(const TBuffer& left, const TBuffer& right)
    {
        silentFrames = left.IsSilent() && right.IsSilent() ? silentFrames + left.GetSize() : 0;
        const bool atRest = silentFrames >= memoryFrames && tone.IsAtRest() && (!type->driven || drive.IsAtRest());
        if (atRest && !resting)
            Quieten();
        resting = atRest;
        return atRest;
    }

    /// Forgets what is left of the tone, so that silence stays exact. The pre-delay holds nothing but silence by now.
    void Quieten()
    {
        tone.Reset();
        drive.Reset();
        convolver->Reset();
        holdsInput = false;
    }

    void Reset()
    {
        drive.Reset();
        preDelay.Reset();
        holdsInput = false;
        convolver->Reset();
        tone.Reset();
        silentFrames = 0;
        resting = false;
    }

    const float sampleRate;
    unsigned frames; // The length of the blocks that run now.
    const Type* type = nullptr;
    TDSP::TTapeShaper drive{kDriveWidth, kDriveAntialias};
    TDSP::TDelay preDelay;
    /// For the type's impulse alone. Another is built on the main thread, and until then the type stays as it was.
    std::unique_ptr<TDSP::TConvolver> convolver;
    ReverbImpulse convolverImpulse{};
    unsigned convolverFrames = 0; // The block length that it was built for.
    /// Builds the convolver that the type and the blocks that run now ask for, on the main thread.
    DMessagePtr rebuildJob;
    TBiquadFilter tone;
    std::unique_ptr<TDSP::TFeedbackDelayNetwork> network;
    /// How much silence it takes to fill the excitation's memory, from the pre-delay's input to the convolver's output.
    int64_t memoryFrames = 0;
    int64_t silentFrames = 0;
    bool resting = false;
    /// Whether the pre-delay holds any input since it was made or cleared.
    bool holdsInput = false;
};

DReverbBay::DReverbBay(std::string_view name) : DEffectBay(name)
{
    AddChannel("channel1");
    AddChannel("channel2");
    std::vector<std::string> choices{kNoReverb};
    for (const Type& type : kTypes)
        choices.emplace_back(type.name);
    mType.SetChoices(choices);
    AddParameters({&mType, &mMix, &mSize, &mDamping});
    Observe({&mType, &mSize, &mDamping});
}

DReverbBay::~DReverbBay() = default;

std::unique_ptr<DNode> DReverbBay::Clone() const
{
    return CloneAs<DReverbBay>();
}

void DReverbBay::TargetValueChanged(const DMessagePtr& message)
{
    ApplyChange(message);
    DEffectBay::TargetValueChanged(message);
}

void DReverbBay::ApplyChange(const DMessagePtr& notice)
{
    const DScopedLock lock(DSPLock());
    if (!mDSP)
        return;
    if (IsAbout(notice, mType))
        ApplyType();
    if (IsAbout(notice, mSize))
        ApplySize();
    if (IsAbout(notice, mDamping))
        ApplyDamping();
}

// A type whose impulse the convolver was not built for waits for the main thread to build one, as the audio thread
// builds nothing; it comes in whole, a few milliseconds later.
void DReverbBay::ApplyType()
{
    const Type& type = TypeOf(mType);
    if (!mDSP->convolver || mDSP->convolverImpulse != type.impulse) {
        if (mDSP->convolver && DAudioTurn::IsActive())
            return AskForConvolver();
        auto convolver = MakeConvolver(type.impulse, mDSP->frames);
        PutConvolver(convolver, type.impulse);
    }
    SoundAsType();
}

void DReverbBay::SoundAsType()
{
    const Type& type = TypeOf(mType);
    mDSP->type = &type;
    type.setTone(mDSP->tone, mDSP->sampleRate);
    mDSP->drive.Reset();
    mDSP->convolver->Reset();
    // The convolver holds its last block of input as well as the impulse's length.
    mDSP->memoryFrames =
        int64_t{mDSP->preDelay.GetLength()} + GetReverbImpulse(type.impulse).GetSize() + mDSP->convolverFrames;
    mDSP->silentFrames = 0;
    mDSP->resting = false;
}

std::unique_ptr<TDSP::TConvolver> DReverbBay::MakeConvolver(ReverbImpulse impulse, unsigned frames)
{
    return TDSP::TConvolver::Create(GetReverbImpulse(impulse), frames, 0, "Diffuser");
}

/// For the blocks that run now. The one that it replaces comes back in its place.
void DReverbBay::PutConvolver(std::unique_ptr<TDSP::TConvolver>& convolver, ReverbImpulse impulse)
{
    mDSP->convolver.swap(convolver);
    mDSP->convolverImpulse = impulse;
    mDSP->convolverFrames = mDSP->frames;
}

bool DReverbBay::ConvolverFits() const
{
    return mDSP->convolverFrames == mDSP->frames && mDSP->convolverImpulse == TypeOf(mType).impulse;
}

/// Off the audio thread, under DSPLock: the type's own convolver for the blocks that run now, which a long impulse
/// takes a while to make. The blocks go on with the last one meanwhile.
DEffectBay::DSPBuild DReverbBay::PlanConvolver()
{
    if (ConvolverFits())
        return nullptr;
    auto built = std::make_shared<std::unique_ptr<TDSP::TConvolver>>();
    return [this, built, impulse = TypeOf(mType).impulse, frames = mDSP->frames] {
        *built = MakeConvolver(impulse, frames);
        // Dropped if the type or the blocks have moved on since; the next plan builds for them.
        return [this, built, impulse, frames] {
            if (impulse == TypeOf(mType).impulse && frames == mDSP->frames)
                FitConvolver(*built, impulse);
        };
    };
}

/// For the type's impulse, when the last was another's, the type comes in with it. A convolver for blocks of another
/// length goes on where the last one was: it is given again as much of what the last one was given as the impulse is
/// long, which the pre-delay still holds.
void DReverbBay::FitConvolver(std::unique_ptr<TDSP::TConvolver>& convolver, ReverbImpulse impulse)
{
    const bool typeChanges = mDSP->convolverImpulse != impulse;
    PutConvolver(convolver, impulse);
    if (typeChanges)
        return SoundAsType();
    if (!mDSP->holdsInput)
        return;
    TBuffer given(GetReverbImpulse(mDSP->convolverImpulse).GetSize(), mDSP->sampleRate, "given");
    mDSP->preDelay.ReadSeconds(given, mDSP->type->preDelaySeconds);
    mDSP->convolver->Process(given, given);
}

/// A block of another length, or another type, would otherwise build a convolver on the audio thread. Until the main
/// thread has built it, the last serves: it takes blocks of any length, and only costs more at some.
void DReverbBay::AskForConvolver()
{
    if (!ConvolverFits() && mDSP->rebuildJob.use_count() == 1)
        (void)TrySendMessage(FindApplication(), mDSP->rebuildJob);
}

void DReverbBay::ApplySize()
{
    const double decayFrames = double{mSize.GetValue()} * mDSP->sampleRate;
    const AllLines gains = ForEachLine<float>([&](const NetworkDesign& design, unsigned line) {
        return static_cast<float>(std::pow(kDecayedGain, design.lengths[line] / decayFrames));
    });
    mDSP->network->SetLineDecayGains(gains.data());
}

void DReverbBay::ApplyDamping()
{
    const float hertz = std::lerp(kUndampedHertz, kFullyDampedHertz, mDamping.GetValue());
    const AllLines cutoffs =
        ForEachLine<float>([&](const NetworkDesign&, unsigned line) { return kCutoffRatios[line] * hertz; });
    mDSP->network->SetFirstOrderCutoffs(cutoffs.data());
}

void DReverbBay::CreateDSP(unsigned maxFrames, float sampleRate, const DMessagePtr&)
{
    mDSP = std::make_unique<DSP>(maxFrames, sampleRate);
    mDSP->rebuildJob = MakeMainThreadBuild([this] { return PlanConvolver(); });
    ApplyType();
    ApplySize();
    ApplyDamping();
}

void DReverbBay::DeleteDSP()
{
    mDSP.reset();
}

void DReverbBay::ResetDSP()
{
    mDSP->Reset();
    mDSP->network->Reset();
}

void DReverbBay::SetBlockSize(unsigned frames)
{
    mDSP->frames = frames;
    mDSP->network->SetBlockSize(frames);
    // Off the audio thread, as when the reverb is built for the blocks that the device runs, it does not sound yet; a
    // job would build later, under the lock that its sounding blocks wait for.
    if (DAudioTurn::IsActive())
        return AskForConvolver();
    if (mDSP->convolverFrames != frames) {
        auto convolver = MakeConvolver(mDSP->convolverImpulse, frames);
        FitConvolver(convolver, mDSP->convolverImpulse);
    }
}

bool DReverbBay::IsExcitationAtRest(const TBuffer& left, const TBuffer& right)
{
    return mDSP->HasPassedOnAllSilence(left, right);
}

int64_t DReverbBay::TailFrames() const
{
    return kTailFrames;
}

void DReverbBay::EffectProcess(const DEffectBlock& block)
{
    TBuffer& left = *block.outputs[0];
    TBuffer& right = *block.outputs[1];
    if (mType.Equals(kNoReverb)) {
        left.Copy(*block.inputs[0]);
        right.Copy(*block.inputs[1]);
        return;
    }

    AskForConvolver(); // Again, if the message could not be sent.
    TDSP::TScratch::Lease scratch;
    TBuffer& mono = scratch.Take(block.frames, mDSP->sampleRate);
    TBuffer* const sides[] = {&left, &right};
    // A tail rings on in the network long after the excitation has passed on the last of its input.
    if (IsExcitationAtRest(*block.inputs[0], *block.inputs[1])) {
        mono.Clear();
        const TBuffer* fed[] = {&mono, &mono};
        mDSP->network->ProcessChannels(fed, sides, kEffectChannels);
    } else {
        mDSP->Excite(*block.inputs[0], *block.inputs[1], mono);
        mDSP->network->ProcessChannelsFiltered(mono, mDSP->tone, sides, kEffectChannels);
    }

    TBuffer& unmixedLeft = mono;
    unmixedLeft.Copy(left);
    left.AddScaled(right, kShareOfOtherSide);
    right.AddScaled(unmixedLeft, kShareOfOtherSide);

    const float wet = TDSP::ClipSample(mMix.GetValue(), 0.0f, 1.0f);
    for (unsigned channel = 0; channel < kEffectChannels; ++channel) {
        block.outputs[channel]->Scale(wet);
        block.outputs[channel]->AddScaled(*block.inputs[channel], std::sqrt(1.0f - wet));
    }
}

} // namespace marrowfen
