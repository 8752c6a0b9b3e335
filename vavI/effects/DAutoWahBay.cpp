/*
 * Works out a sweep curve for each block, turns it into a filter frequency for every sample, and
 * runs both channels through two filters in series and then a tape shaper. FillSweep picks the
 * curve's source by the control mode and returns the depth that goes with it, so the two must be
 * used together. The step, its tick count, the detector and the step smoother carry over between
 * blocks, and Rest keeps them going while the filters are at rest. A block doesn't set the step
 * indicator itself but sends a job to the main thread.
 */
#include "effects/DAutoWahBay.h"

#include "dsp/TEnvelopeDetector.h"
#include "dsp/TParametricFilter.h"
#include "dsp/TScratch.h"
#include "dsp/TTapeShaper.h"
#include "engine/transport/DTransportNode.h"
#include "foundation/AudioThreadRules.h"

#include <algorithm>

namespace marrowfen {

namespace {

using TDSP::TBuffer;
using TDSP::TParametricFilter;

constexpr char kFollowsLevel[] = "envelope";
constexpr char kStandsStill[] = "manual";
constexpr char kRunsSteps[] = "sequence";
constexpr char kNoStep[] = "0";

// The filters rest at a frequency between the lowest and that plus a span, by "range".
constexpr float kLowestRestHertz = 50.0f;
constexpr float kRestSpanHertz = 150.0f;
constexpr float kBandpassRestSpanHertz = 350.0f;
constexpr float kSecondStageRatio = 1.2f;

// How many times the rest frequency a sweep of 1 adds.
constexpr float kFixedDepth = 4.0f;
constexpr float kFullSensitivityDepth = 64.0f;

// The sweep follows the pick's attack rather than the note's body.
constexpr float kDetectorHighpassHertz = 3000.0f;
constexpr float kDetectorAttackMs = 150.0f;
constexpr float kDetectorReleaseMs = 40.0f;
constexpr float kLevelOfFullSweep = 0.05f;

// A step value of 0.5 gives a sweep of 4 * 0.25 = 1, the same as manual mode. A value of 1 gives
// 4, which at the fixed depth of 4 opens the filters to 17 times the rest frequency.
constexpr float kHighestStepSweep = 4.0f;
constexpr float kStepGlideHertz = 20.0f;
constexpr float kStepGlideQ = 1.0f;
constexpr float kStartValuePerStep = 0.1f;
// Indexed by the choice of mSteps, so the order must match "four", "six", "eight" in the
// constructor, and no entry may exceed kMostSteps.
constexpr unsigned kStepsByChoice[] = {4, 6, 8};

constexpr float kTapeWidth = 1.0f;
constexpr float kTapeAntialias = 0.2f;

using Response = TParametricFilter::Response;

struct FilterMode {
    Response first;
    Response second;
    float restSpan;
};

// Anything but "bp" and "lp" counts as highpass. The bandpass is followed by a lowpass and has the
// wider rest span: at a range of 1 it rests at 400 Hz, the others at 200 Hz.
FilterMode FilterModeOf(const DControlStringNode& node)
{
    if (node.Equals("bp"))
        return {Response::Bandpass, Response::Lowpass, kBandpassRestSpanHertz};
    if (node.Equals("lp"))
        return {Response::Lowpass, Response::Lowpass, kRestSpanHertz};
    return {Response::Highpass, Response::Highpass, kRestSpanHertz};
}

float Square(float value)
{
    return value * value;
}

} // namespace

struct DAutoWahBay::DSP {
    struct Channel {
        explicit Channel(float sampleRate) : first(sampleRate, "filter"), second(sampleRate, "filter") {}

        TParametricFilter first;
        TParametricFilter second;
        TDSP::TTapeShaper tape{kTapeWidth, kTapeAntialias};
    };

    explicit DSP(float rate)
        : sampleRate(rate), stepSmoother(sampleRate, "seqFilter"), channels{Channel(sampleRate), Channel(sampleRate)}
    {
    }

    // Declared first because the smoother and the channels are built from it, and members are
    // initialized in the order of their declaration.
    const float sampleRate;
    TDSP::TFirstOrderFilter detectorHighpass;
    TDSP::TEnvelopeDetector detector{kDetectorAttackMs, kDetectorReleaseMs, 0.0f};
    TParametricFilter stepSmoother;
    std::array<Channel, kEffectChannels> channels;

    unsigned step = 0;
    int64_t ticksIntoStep = 0;
    /// Setting the indicator allocates, so a block leaves that to the main thread.
    DMessagePtr showStepJob;
};

DAutoWahBay::DAutoWahBay(std::string_view name) : DEffectBay(name)
{
    AddChannel("channel1");
    AddChannel("channel2");
    AddParameters({&mSpeed, &mBandwidth, &mRange, &mSensitivity});
    for (size_t step = 0; step < kMostSteps; ++step)
        mStepValues[step] = MakeChild<DControlFloatNode>("seq" + std::to_string(step), 0.0f, 1.0f,
                                                         static_cast<float>(step) * kStartValuePerStep, "Position");
    mFilterMode.SetChoices({"lp", "bp", "hp"});
    mControlMode.SetChoices({kRunsSteps, kFollowsLevel, kStandsStill});
    mStepIndicator.SetChoices({"1", "2", "3", "4", "5", "6", "7", "8"});
    mSteps.SetChoices({"four", "six", "eight"});
    AddParameters({&mFilterMode, &mControlMode, &mStepIndicator, &mSteps});
    Observe({&mControlMode});
    mSpeed.SetDisabled(true);
}

DAutoWahBay::~DAutoWahBay() = default;

void DAutoWahBay::SetEnabled(bool enabled)
{
    for (DNode* node : std::initializer_list<DNode*>{&mSpeed, &mSteps, &mFilterMode, &mControlMode, &mBandwidth,
                                                     &mRange, &mSensitivity, &BypassNode()})
        node->SetEnabled(enabled);
}

void DAutoWahBay::TargetValueChanged(const DMessagePtr& message)
{
    if (IsAbout(message, mControlMode) && !mControlMode.Equals(kRunsSteps)) {
        const DScopedLock lock(DSPLock()); // Or a step that the main thread is showing could land after this.
        mStepIndicator.SetValue(kNoStep);
    }
    DEffectBay::TargetValueChanged(message);
}

void DAutoWahBay::TransportAttached()
{
    mSpeed.Attach(&mSpeed, GetTransport());
    mSpeed.RefreshFromTempo();
}

void DAutoWahBay::CreateDSP(unsigned, float sampleRate, const DMessagePtr&)
{
    mDSP = std::make_unique<DSP>(sampleRate);
    // The mode may have changed by the time the job runs, and without the check the job would
    // overwrite the "0" that TargetValueChanged has put in the indicator.
    mDSP->showStepJob = MakeMainThreadJob([this] {
        if (IsSequencing())
            ShowStep();
    });
    mSpeed.SetDisabled(false);
    mSpeed.RefreshFromTempo();
}

void DAutoWahBay::DeleteDSP()
{
    mDSP.reset();
    mSpeed.SetDisabled(true);
}

void DAutoWahBay::ResetDSP()
{
    mDSP->stepSmoother.Reset();
    mDSP->detector.Reset();
    mDSP->detectorHighpass.Reset();
    for (DSP::Channel& channel : mDSP->channels) {
        channel.first.Reset();
        channel.second.Reset();
        channel.tape.Reset();
    }
    mDSP->step = 0;
    mDSP->ticksIntoStep = 0;
    // A riff's start resets it on the audio thread, which has the main thread show the step, as a block does.
    if (DAudioTurn::IsActive())
        (void)TrySendMessage(FindApplication(), mDSP->showStepJob);
    else
        ShowStep();
}

void DAutoWahBay::EffectProcess(const DEffectBlock& block)
{
    const FilterMode mode = FilterModeOf(mFilterMode);
    // The square gives finer control at the low end: in lowpass mode a range of 0.5 rests at 150 *
    // 0.25 + 50 = 87.5 Hz.
    const float restHertz = mode.restSpan * Square(mRange.GetValue()) + kLowestRestHertz;
    const float q = mBandwidth.GetValue();
    // First how far the filters are opened, then their frequency.
    TDSP::TScratch::Lease scratch;
    TBuffer& hertz = scratch.Take(block.frames, mDSP->sampleRate);
    const float depth = FillSweep(block, hertz);

    // Each sample becomes rest * (1 + depth * sweep), so a sweep of 0 leaves the filters at their
    // rest frequency. In manual mode, resting at 87.5 Hz, that makes 87.5 * (1 + 4 * 1) = 437.5
    // Hz.
    hertz.ScaleOffsetInPlace(restHertz * depth, restHertz);
    auto& [left, right] = mDSP->channels;
    TBuffer& leftOutput = *block.outputs[0];
    TBuffer& rightOutput = *block.outputs[1];
    TParametricFilter::SweepPairInSeries(mode.first, mode.second, hertz, kSecondStageRatio, q,
                                         {left.first, left.second, *block.inputs[0], leftOutput},
                                         {right.first, right.second, *block.inputs[1], rightOutput});
    TDSP::TTapeShaper::ProcessPairInPlace(left.tape, leftOutput, right.tape, rightOutput);
}

bool DAutoWahBay::IsAtRest() const
{
    return std::ranges::all_of(mDSP->channels, [](const DSP::Channel& channel) {
        return channel.first.IsAtRest() && channel.second.IsAtRest() && channel.tape.IsAtRest();
    });
}

// The sweep goes on through silence, in step with the transport or with the level.
void DAutoWahBay::Rest(const DEffectBlock& block)
{
    for (DSP::Channel& channel : mDSP->channels) {
        channel.first.Reset();
        channel.second.Reset();
        channel.tape.Reset();
    }
    TDSP::TScratch::Lease scratch;
    // The curve itself is dropped; the call is made for what it does to the step, the tick count,
    // the detector and the smoother.
    FillSweep(block, scratch.Take(block.frames, mDSP->sampleRate));
}

bool DAutoWahBay::IsSequencing() const
{
    // Any other string runs the sequencer too, in line with the last branch of FillSweep.
    return !mControlMode.Equals(kFollowsLevel) && !mControlMode.Equals(kStandsStill);
}

/// Gives the depth that goes with the sweep.
float DAutoWahBay::FillSweep(const DEffectBlock& block, TBuffer& sweep)
{
    if (mControlMode.Equals(kFollowsLevel)) {
        FollowLevel(block, sweep);
        // At the default sensitivity of 0.6 the depth is 64 * 0.36 = 23.04, so a full sweep
        // reaches about 24 times the rest frequency.
        return kFullSensitivityDepth * Square(mSensitivity.GetValue());
    }
    if (mControlMode.Equals(kStandsStill))
        sweep.Fill(1.0f);
    else
        RunSequencer(sweep);
    return kFixedDepth;
}

void DAutoWahBay::FollowLevel(const DEffectBlock& block, TBuffer& sweep)
{
    sweep.Add(*block.inputs[0], *block.inputs[1]);
    mDSP->detectorHighpass.HighpassInPlace(kDetectorHighpassHertz, sweep);
    mDSP->detector.ProcessPeak(sweep);
    // Levels are measured against 0.05: a level of 0.02 gives a sweep of 0.4, and whatever exceeds
    // 0.05 is held at 1.
    sweep.DivideScalarInPlace(kLevelOfFullSweep);
    sweep.Clip(0.0f, 1.0f);
}

void DAutoWahBay::RunSequencer(TBuffer& sweep)
{
    if (StepIsOver(sweep.GetSize())) {
        mDSP->ticksIntoStep = 0;
        // Comparing with >= also covers a step count that was lowered meanwhile: at step 6 with
        // "four" now chosen, 7 is past 4 and the sequence starts over.
        if (++mDSP->step >= kStepsByChoice[mSteps.GetIndex()])
            mDSP->step = 0;
        // The job shows the step of its moment, so the next step's makes good one that could not be sent at once.
        TrySendMessage(FindApplication(), mDSP->showStepJob);
    }
    sweep.Fill(kHighestStepSweep * Square(mStepValues[mDSP->step]->GetValue()));
    // The block was filled with one constant value, so the smoother, whose state carries over from
    // block to block, is what turns the jump between two steps into a glide.
    mDSP->stepSmoother.Lowpass(kStepGlideHertz, kStepGlideQ, sweep, sweep);
}

/// Counts this block into the step. The steps keep their pace while the transport stands.
bool DAutoWahBay::StepIsOver(unsigned frames)
{
    const DTransportNode* transport = GetTransport();
    if (!transport)
        return false;
    mDSP->ticksIntoStep += transport->IsPlaying() ? transport->GetTickDelta() : transport->SamplesToTicks(frames);
    // The speed is in milliseconds: 100 ms at 48 kHz makes 4800 frames, which are then compared as
    // ticks. A step changes only at the start of a block, the first one that takes the count past
    // that length.
    const float stepFrames = mSpeed.GetValue() * transport->GetSampleRate() * TDSP::kSecondsPerMillisecond;
    return mDSP->ticksIntoStep > transport->SamplesToTicks(TDSP::WholeSamples(stepFrames));
}

void DAutoWahBay::ShowStep()
{
    mStepIndicator.SetIndex(static_cast<int>(mDSP->step));
}

} // namespace marrowfen
