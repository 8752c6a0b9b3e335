/*
 * Applies one of nine modulation treatments to a stereo signal, swept by an oscillator for each
 * side. A change of the treatment or the waveform is pushed into the DSP objects when its node
 * reports it, while range, depth and speed are read anew for each block. A block borrows scratch
 * for both sides, fills it from the oscillators, reports the first values to the sweep meter and
 * then processes the audio, which may overwrite the scratch. All state that lasts between blocks
 * is in the DSP struct, which DSPLock guards and which is there only between CreateDSP and
 * DeleteDSP.
 */
#include "effects/DModulatorBay.h"

#include "dsp/TDelayEffect.h"
#include "dsp/TOscillator.h"
#include "dsp/TParametricFilter.h"
#include "dsp/TPhaser.h"
#include "dsp/TScratch.h"
#include "dsp/TTapeShaper.h"
#include "effects/DSweepReporter.h"

namespace marrowfen {

namespace {

using TDSP::TBuffer;
using TDSP::Waveform;

// In the order of the choices of "effect" and of "shape".
enum class Treatment { Phaser, Tremolo, Flanger, Chorus, Vibrato, AutoPan, LowpassSweep, BandpassSweep, HighpassSweep };
constexpr Waveform kWaveforms[] = {Waveform::Sine,      Waveform::Square,     Waveform::Triangle,
                                   Waveform::RisingSaw, Waveform::FallingSaw, Waveform::SampleAndHold};

constexpr float kLongestDelayMs = 50.0f;

// A delay swings further as the period grows, so that the detuning stays the same at every speed.
constexpr float kFlangerSwingMsPerSecond = 3.0f;
// At a range of 0.5 and a period of 2 seconds the chorus gets 8 * 0.5 * 2 = 8 ms.
constexpr float kChorusSwingMsPerSecond = 8.0f;

constexpr float kChorusFeedback = -0.4f;
constexpr float kFlangerLeastFeedback = -0.05f;
constexpr float kFlangerFeedbackPerDepth = -0.9f;
constexpr float kFlangerMix = 0.5f;
constexpr float kFlangerTapeWidth = 0.75f;
constexpr float kFlangerTapeAntialias = 0.2f;

constexpr float kPhaserLowHertz = 80.0f;
constexpr float kPhaserHertzPerRange = 200.0f;

constexpr float kFilterLowHertz = 100.0f;
constexpr float kFilterLowHertzPerDepth = 200.0f;
constexpr float kFilterSpanHertz = 200.0f;
constexpr float kFilterSpanHertzPerRange = 1800.0f;
constexpr float kFilterQ = 2.0f;

/// In cycles. Where it is 0, the left oscillator serves both sides.
float RightPhaseLead(Treatment treatment)
{
    // Half a cycle apart, one side is at its quietest as the other is at its loudest.
    if (treatment == Treatment::AutoPan)
        return 0.5f;
    return treatment == Treatment::Chorus ? 0.25f : 0.0f;
}

// The values of one block, read once so that both sides work with the same ones.
struct Knobs {
    float range;
    float depth;
    float periodSeconds;
};

/// Every treatment, for one side.
class Channel {
public:
    explicit Channel(float sampleRate) : mFilter(sampleRate), mDelay(sampleRate, kLongestDelayMs) {}

    void Reset()
    {
        oscillator.Reset();
        mPhaser.Reset();
        mFilter.Reset();
        mDelay.Reset();
    }

    void ConfigureDelay(Treatment treatment)
    {
        const bool flanges = treatment == Treatment::Flanger;
        // Null takes out the shaper that an earlier choice of the flanger has left in the delay.
        mDelay.SetFeedbackFilter(flanges ? TDSP::TTapeShaper::Create(kFlangerTapeWidth, kFlangerTapeAntialias)
                                         : nullptr);
        // The flanger gets 0 here as well, because its feedback follows the depth and Process sets
        // it at each block.
        mDelay.SetFeedback(treatment == Treatment::Chorus ? kChorusFeedback : 0.0f);
    }

    /// Uses up what is in `lfo`. The phaser goes through ProcessPhaserPair instead.
    void Process(Treatment treatment, const Knobs& knobs, const TBuffer& input, TBuffer& output)
    {
        switch (treatment) {
        case Treatment::Tremolo:
        case Treatment::AutoPan:
            // Turns the sweep into a gain of 1 - depth * lfo: at a depth of 0.25, an lfo of 1
            // gives 0.75 and an lfo of 0 leaves the input as it is.
            lfo->ScaleOffsetInPlace(-knobs.depth, 1.0f);
            return output.Multiply(input, *lfo);
        case Treatment::Phaser:
            // ProcessPhaserPair runs it in both channels at once.
            return;
        case Treatment::Flanger:
            // A depth of 0.5 gives -0.05 - 0.45 = -0.5. Even a depth of 1 gives -0.95, short of
            // the -1 at which the loop would no longer die away.
            mDelay.SetFeedback(kFlangerLeastFeedback + kFlangerFeedbackPerDepth * knobs.depth);
            return SweepDelay(kFlangerSwingMsPerSecond, kFlangerMix, knobs, input, output);
        case Treatment::Chorus:
            return SweepDelay(kChorusSwingMsPerSecond, knobs.depth, knobs, input, output);
        case Treatment::Vibrato:
            // The mix is fixed at 1, so the depth knob has no influence on the vibrato.
            return SweepDelay(kChorusSwingMsPerSecond, 1.0f, knobs, input, output);
        case Treatment::LowpassSweep:
            return mFilter.LowpassSweep(FilterHertz(knobs), kFilterQ, input, output);
        case Treatment::BandpassSweep:
            return mFilter.BandpassSweep(FilterHertz(knobs), kFilterQ, input, output);
        case Treatment::HighpassSweep:
            return mFilter.HighpassSweep(FilterHertz(knobs), kFilterQ, input, output);
        }
    }

    /// Whether what the treatment remembers is quiet. A swept delay keeps its line, and is never at rest.
    bool IsAtRest(Treatment treatment) const
    {
        switch (treatment) {
        case Treatment::Tremolo:
        case Treatment::AutoPan:
            // These only multiply by the sweep, so nothing of the input stays behind.
            return true;
        case Treatment::Phaser:
            return mPhaser.IsAtRest();
        case Treatment::LowpassSweep:
        case Treatment::BandpassSweep:
        case Treatment::HighpassSweep:
            return mFilter.IsAtRest();
        default:
            return false;
        }
    }

    // For a silent block at rest. The oscillator is left alone because it must keep its pace, and
    // the delay because the treatments that use it never report rest.
    void Quieten()
    {
        mPhaser.Reset();
        mFilter.Reset();
    }

    /// Process of the phaser in both channels at once, which is faster.
    static void ProcessPhaserPair(const Knobs& knobs, Channel& left, const TBuffer& leftInput, TBuffer& leftOutput,
                                  Channel& right, const TBuffer& rightInput, TBuffer& rightOutput)
    {
        left.SetUpPhaser(knobs);
        right.SetUpPhaser(knobs);
        TDSP::TPhaser::ProcessPair(left.mPhaser, {leftInput, *left.lfo, leftOutput}, right.mPhaser,
                                   {rightInput, *right.lfo, rightOutput});
    }

    TDSP::TOscillator oscillator{Waveform::Sine, 0.0f, 1.0f};
    /// The oscillator's block: scratch, lent for the block.
    TBuffer* lfo = nullptr;

private:
    void SetUpPhaser(const Knobs& knobs)
    {
        mPhaser.SetDepth(knobs.depth);
        mPhaser.SetRange(kPhaserLowHertz, kPhaserLowHertz + kPhaserHertzPerRange * knobs.range);
    }

    void SweepDelay(float swingMsPerSecond, float mix, const Knobs& knobs, const TBuffer& input, TBuffer& output)
    {
        mDelay.SetDelayTime(swingMsPerSecond * knobs.range * knobs.periodSeconds);
        mDelay.SetMix(mix);
        mDelay.Process(input, *lfo, output);
    }

    // Rewrites the sweep in place as frequencies, so it may run just once for each block. With
    // depth and range both at 0.5 the low end is 100 + 100 = 200 Hz and the span 200 + 900 = 1100
    // Hz: an lfo of 0 gives 200 Hz and an lfo of 1 gives 1300 Hz.
    const TBuffer& FilterHertz(const Knobs& knobs)
    {
        lfo->ScaleOffsetInPlace(kFilterSpanHertz + kFilterSpanHertzPerRange * knobs.range,
                                kFilterLowHertz + kFilterLowHertzPerDepth * knobs.depth);
        return *lfo;
    }

    TDSP::TPhaser mPhaser{"Phaser"};
    TDSP::TParametricFilter mFilter;
    TDSP::TDelayEffect mDelay;
};

} // namespace

struct DModulatorBay::DSP {
    DSP(float rate, const DNode& meter) : sampleRate(rate), left(sampleRate), right(sampleRate), reporter(meter) {}

    // Comes before RunOscillators, which writes into these buffers. The lease belongs to the
    // caller and has to outlive the processing, and the pointers mean nothing once it ends.
    void LendScratch(TDSP::TScratch::Lease& scratch, unsigned frames)
    {
        left.lfo = &scratch.Take(frames, sampleRate);
        right.lfo = &scratch.Take(frames, sampleRate);
    }

    void RunOscillators(float hertz)
    {
        left.oscillator.SetFrequency(hertz);
        left.oscillator.Generate(*left.lfo);
        // A copy, not a shared buffer, since each side rescales its own in place and a shared one
        // would be scaled twice. The right oscillator stands still meanwhile; ApplyShape sets its
        // phase from the left one when a treatment with a lead is chosen.
        if (RightPhaseLead(treatment) == 0.0f)
            return right.lfo->Copy(*left.lfo);
        right.oscillator.SetFrequency(hertz);
        right.oscillator.Generate(*right.lfo);
    }

    // Stays ahead of the two channels, which are constructed from it: members are initialised in
    // the order of their declaration.
    const float sampleRate;
    Treatment treatment = Treatment::Phaser;
    Channel left;
    Channel right;
    DSweepReporter reporter;
};

DModulatorBay::DModulatorBay(std::string_view name) : DEffectBay(name)
{
    AddChannel("channel1");
    AddChannel("channel2");
    mEffect.SetChoices(
        {"Phaser", "Tremolo", "Flanger", "Chorus", "Vibrato", "AutoPan", "LPFilter", "BPFilter", "HPFilter"});
    // The index picks from kWaveforms, so "SawTooth" is RisingSaw, "RevSaw" is FallingSaw and
    // "Random" is SampleAndHold.
    mShape.SetChoices({"Sine", "Square", "Triangle", "SawTooth", "RevSaw", "Random"});
    AddParameters({&mRange, &mDepth, &mSpeed, &mSweepMeter, &mEffect, &mShape});
    // The other knobs need no notice, as each block reads them.
    Observe({&mEffect, &mShape});
    mSpeed.SetDisabled(true);
}

DModulatorBay::~DModulatorBay() = default;

std::unique_ptr<DNode> DModulatorBay::Clone() const
{
    return CloneAs<DModulatorBay>();
}

void DModulatorBay::SetEnabled(bool enabled)
{
    for (DNode* node : std::initializer_list<DNode*>{&mRange, &mDepth, &mSpeed, &mEffect, &mShape, &BypassNode()})
        node->SetEnabled(enabled);
}

void DModulatorBay::TargetValueChanged(const DMessagePtr& message)
{
    // Without DSP objects there is nothing to update, and CreateDSP reads both nodes when it makes
    // them. A new treatment needs ApplyShape too, because the lead of the right side depends on
    // it.
    if (IsAbout(message, mEffect) || IsAbout(message, mShape)) {
        const DScopedLock lock(DSPLock());
        if (mDSP && IsAbout(message, mEffect))
            ConfigureDelays();
        if (mDSP)
            ApplyShape();
    }
    DEffectBay::TargetValueChanged(message);
}

void DModulatorBay::TransportAttached()
{
    mSpeed.Attach(&mSpeed, GetTransport());
    mSpeed.RefreshFromTempo();
}

// For a value that is none of its choices a node keeps its last index, so the treatment and the waveform stay too.
void DModulatorBay::ConfigureDelays()
{
    mDSP->treatment = static_cast<Treatment>(mEffect.GetIndex());
    mDSP->left.ConfigureDelay(mDSP->treatment);
    mDSP->right.ConfigureDelay(mDSP->treatment);
}

void DModulatorBay::ApplyShape()
{
    const Waveform waveform = kWaveforms[mShape.GetIndex()];
    mDSP->left.oscillator.SetWaveform(waveform);
    mDSP->right.oscillator.SetWaveform(waveform);
    // With the left side at 0.2 of a cycle, AutoPan puts the right one at 0.7.
    mDSP->right.oscillator.SetPhase(mDSP->left.oscillator.GetPhase() + RightPhaseLead(mDSP->treatment));
}

void DModulatorBay::CreateDSP(unsigned, float sampleRate, const DMessagePtr&)
{
    mDSP = std::make_unique<DSP>(sampleRate, mSweepMeter);
    // Goes before ApplyShape, which reads the treatment that is set here.
    ConfigureDelays();
    ApplyShape();
    ClearSweepMeter();
    mSpeed.SetDisabled(false);
    mSpeed.RefreshFromTempo();
}

void DModulatorBay::DeleteDSP()
{
    // The meter is cleared while the reporter still exists, since it is freed along with mDSP.
    ClearSweepMeter();
    mDSP.reset();
    mSpeed.SetDisabled(true);
}

void DModulatorBay::ResetDSP()
{
    mDSP->left.Reset();
    mDSP->right.Reset();
    // Resetting each oscillator by itself loses the lead between them, and this puts it back.
    ApplyShape();
    ClearSweepMeter();
}

void DModulatorBay::EffectProcess(const DEffectBlock& block)
{
    TDSP::TScratch::Lease scratch;
    mDSP->LendScratch(scratch, block.frames);
    const Knobs knobs{mRange.GetValue(), mDepth.GetValue(), PeriodSeconds()};
    // Has to precede the processing, which may turn the oscillator blocks into gains or
    // frequencies, while the meter wants the plain sweep.
    Swing(knobs.periodSeconds);
    if (mDSP->treatment == Treatment::Phaser)
        return Channel::ProcessPhaserPair(knobs, mDSP->left, *block.inputs[0], *block.outputs[0], mDSP->right,
                                          *block.inputs[1], *block.outputs[1]);
    mDSP->left.Process(mDSP->treatment, knobs, *block.inputs[0], *block.outputs[0]);
    mDSP->right.Process(mDSP->treatment, knobs, *block.inputs[1], *block.outputs[1]);
}

bool DModulatorBay::IsAtRest() const
{
    return mDSP->left.IsAtRest(mDSP->treatment) && mDSP->right.IsAtRest(mDSP->treatment);
}

// The oscillators keep their pace through silence, so that the sweep goes on where it would have been.
void DModulatorBay::Rest(const DEffectBlock& block)
{
    TDSP::TScratch::Lease scratch;
    // No audio is made, but the oscillators need somewhere to write in order to move on.
    mDSP->LendScratch(scratch, block.frames);
    mDSP->left.Quieten();
    mDSP->right.Quieten();
    Swing(PeriodSeconds());
}

// The speed node holds a period in milliseconds, not a rate: 500 gives 0.5 seconds, which Swing
// turns into 2 Hz.
float DModulatorBay::PeriodSeconds() const
{
    return mSpeed.GetValue() * TDSP::kSecondsPerMillisecond;
}

void DModulatorBay::Swing(float periodSeconds)
{
    mDSP->RunOscillators(1.0f / periodSeconds);
    UpdateSweepMeter(mDSP->left.lfo->GetData()[0], mDSP->right.lfo->GetData()[0]);
}

void DModulatorBay::UpdateSweepMeter(float left, float right)
{
    mDSP->reporter.ReportBlock({mRange.GetValue(), mDepth.GetValue(), left, right});
}

void DModulatorBay::ClearSweepMeter()
{
    mDSP->reporter.Report({mRange.GetValue(), mDepth.GetValue(), 0.0f, 0.0f});
}

void DModulatorBay::PrepareSweepNotices()
{
    // The lock keeps the DSP objects from being freed between the check and the call.
    const DScopedLock lock(DSPLock());
    if (mDSP)
        mDSP->reporter.Prepare();
}

void DModulatorBay::SweepMeter::ObserverAdded(DNode*)
{
    mModulator.PrepareSweepNotices();
}

} // namespace marrowfen
