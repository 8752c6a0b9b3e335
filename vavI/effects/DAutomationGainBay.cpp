/*
 * Multiplies both channels by the square of an automation value, read at the transport's position
 * when a block starts. FollowEnvelope finds the gain at that point and at most one change within
 * the block; EffectProcess then either scales by a constant or lets the smoother glide between the
 * gains. The last gain, kept between blocks, helps to decide which of the two is due.
 */
#include "effects/DAutomationGainBay.h"

#include "dsp/TFirstOrderFilter.h"
#include "dsp/TScratch.h"
#include "engine/transport/DTransportNode.h"

#include <optional>

namespace marrowfen {

namespace {

constexpr float kSmoothingHertz = 100.0f;
constexpr float kSettledWithin = 1e-4f;

/// Before the first breakpoint the value is -1, which so comes out as unity too.
float GainOf(float value)
{
    return value * value;
}

} // namespace

struct DAutomationGainBay::DSP {
    // The coefficient is set now because SettleAt reads it, possibly before the smoother has
    // filtered anything.
    explicit DSP(float rate) : sampleRate(rate) { smoother.SetCoefficient(sampleRate, kSmoothingHertz); }

    /// Puts the smoother where it would be after that gain had held for ever.
    void SettleAt(float gain)
    {
        TDSP::TFirstOrderFilter::Section& section = smoother.GetSection();
        // This is the state that repeats itself under a constant input, solving state = gain -
        // coefficient * state. With a coefficient of -0.5 and a gain of 0.25 it is 0.5.
        section.state = gain / (1.0f + section.coefficient);
        lastGain = gain;
    }

    // Without a last gain the block counts as settled, so the first one starts right at its gain
    // instead of fading in.
    bool IsSettledAt(float gain) const { return !lastGain || std::abs(*lastGain - gain) < kSettledWithin; }

    void Glide(const Step& step, TDSP::TBuffer& gains)
    {
        const unsigned frames = gains.GetSize();
        gains.FillRange(step.before, 0, step.frame);
        gains.FillRange(step.after, step.frame, frames);
        smoother.LowpassInPlace(kSmoothingHertz, gains);
        lastGain = gains.GetData()[frames - 1];
    }

    const float sampleRate;
    TDSP::TFirstOrderFilter smoother{"smoothingfilter"};
    std::optional<float> lastGain; // None before the first block.
};

DAutomationGainBay::DAutomationGainBay(std::string_view name) : DEffectBay(name)
{
    AddChild(mAutomation);
    AddChannel("channel0");
    AddChannel("channel1");
    mAutomation.SetAutomationEnabled(true);
}

DAutomationGainBay::~DAutomationGainBay() = default;

std::unique_ptr<DNode> DAutomationGainBay::Clone() const
{
    auto copy = std::make_unique<DAutomationGainBay>(Name());
    copy->mAutomation.SetValue(mAutomation.GetValue());
    return copy;
}

void DAutomationGainBay::CreateDSP(unsigned, float sampleRate, const DMessagePtr&)
{
    mDSP = std::make_unique<DSP>(sampleRate);
}

void DAutomationGainBay::DeleteDSP()
{
    mDSP.reset();
}

void DAutomationGainBay::SwitchedOff()
{
    mAutomation.ClearAutomation();
}

void DAutomationGainBay::ResetDSP()
{
    // Clearing this is enough, as the next block then counts as settled and sets the smoother's
    // state itself.
    mDSP->lastGain.reset();
}

void DAutomationGainBay::TransportAttached()
{
    mAutomation.SetTransportPointer(GetTransport());
}

DAutomationGainBay::Step DAutomationGainBay::FollowEnvelope(unsigned frames)
{
    const DTransportNode* transport = GetTransport();
    if (!transport)
        return {1.0f, 1.0f, frames};

    const int64_t tick = transport->GetTickPosition();
    mAutomation.PlayAutomationAt(tick);
    const float gain = GainOf(mAutomation.AutomationValueAt(tick));

    int64_t nextTick = 0;
    float nextValue = 0.0f;
    if (mAutomation.GetAutomationPointAtOrAfter(tick, nextTick, nextValue) && GainOf(nextValue) != gain) {
        // For a breakpoint at sample 48100 and a block of 256 frames from 48000 this is 100:
        // frames 0 to 99 keep the old gain, and 100 to 255 head for the new one. A breakpoint past
        // the block's end is left to a later block.
        const int64_t frame = transport->TicksToSamples(nextTick) - transport->GetSamplePosition();
        if (frame > 0 && frame < frames)
            return {gain, GainOf(nextValue), static_cast<unsigned>(frame)};
    }
    return {gain, gain, frames};
}

void DAutomationGainBay::EffectProcess(const DEffectBlock& block)
{
    const Step step = FollowEnvelope(block.frames);
    const bool settled = mDSP->IsSettledAt(step.before);
    // Comes before any glide, because the smoother does not run during constant blocks and must
    // start from this block's first gain.
    if (settled)
        mDSP->SettleAt(step.before);

    // A glide outlasts a short block, so it runs until it has arrived, however flat the envelope is by then.
    const bool glides = !settled || step.frame < block.frames;
    TDSP::TScratch::Lease scratch;
    TDSP::TBuffer& gains = scratch.Take(block.frames, mDSP->sampleRate);
    if (glides)
        mDSP->Glide(step, gains);
    for (unsigned channel = 0; channel < kEffectChannels; ++channel) {
        if (glides)
            block.outputs[channel]->Multiply(*block.inputs[channel], gains);
        else
            block.outputs[channel]->MultiplyScalar(*block.inputs[channel], step.before);
    }
}

} // namespace marrowfen
