#include "effects/DEchoBay.h"

#include "dsp/SampleMath.h"
#include "dsp/TFeedbackDelayNetwork.h"
#include "foundation/AudioThreadRules.h"

#include <algorithm>

namespace marrowfen {

namespace {

constexpr float kShortestDelayMs = 30.0f;
constexpr float kLongestDelayMs = 2000.0f;
constexpr float kStartDelayMs = 500.0f;
constexpr float kStartLevel = 0.5f;

/// The lines that bounce are damped this much higher than the plain ones.
constexpr float kBounceBrightness = 2.0f;

/// Eight repeats, were the feedback 1.
constexpr double kTailFramesPerMs = 352.8;

} // namespace

DEchoBay::DEchoBay(std::string_view name)
    : DEffectBay(name), mLengthenJob(MakeMainThreadJob([this] { UpdateNetwork(nullptr); }))
{
    AddChannel("left");
    AddChannel("right");
    AddFloatParameter("mix", 0.0f, 1.0f, 0.5f, "Mix");
    AddParameters({&mFeedback, &mDamping});
    for (unsigned index = 0; index < kLineCount; ++index) {
        const std::string number = std::to_string(index);
        auto& [level, delay] = mLines[index];
        level = MakeChild<DControlFloatNode>("level" + number, 0.0f, 1.0f, kStartLevel, "Gain");
        delay = MakeChild<DControlTempoSyncNode>("delay" + number, kShortestDelayMs, kLongestDelayMs, kStartDelayMs);
        delay->SetDisabled(true);
    }
    mLines.front().level->SetValue(1.0f);
    mLines.back().level->SetValue(1.0f);

    mFeedback.AddObserver(&mParameterObserver);
    mDamping.AddObserver(&mParameterObserver);
    for (const Line& line : mLines) {
        line.level->AddObserver(&mParameterObserver);
        line.delay->AddObserver(&mParameterObserver);
    }
}

DEchoBay::~DEchoBay() = default;

std::unique_ptr<DNode> DEchoBay::Clone() const
{
    return CloneAs<DEchoBay>();
}

void DEchoBay::TransportAttached()
{
    for (const Line& line : mLines) {
        line.delay->Attach(line.delay, GetTransport());
        line.delay->RefreshFromTempo();
    }
}

// The lines hold the delays in use, not the longest that could be set: a song's hundreds of echoes would otherwise
// each hold eight seconds of lines once they had played.
void DEchoBay::CreateDSP(unsigned maxFrames, float sampleRate, const DMessagePtr&)
{
    for (const Line& line : mLines) {
        line.delay->SetDisabled(false);
        line.delay->RefreshFromTempo();
    }
    mNetwork = TDSP::TFeedbackDelayNetwork::Create(kLineCount, DelayTimes().data(), maxFrames, sampleRate);
    UpdateNetwork(nullptr);
}

void DEchoBay::DeleteDSP()
{
    for (const Line& line : mLines)
        line.delay->SetDisabled(true);
    mNetwork.reset();
}

void DEchoBay::ResetDSP()
{
    mNetwork->Reset();
}

void DEchoBay::SetBlockSize(unsigned frames)
{
    mNetwork->SetBlockSize(frames);
}

/// A time that is snapped to a note value can lie beyond its node's range, and so beyond the end of the line.
DEchoBay::PerLine DEchoBay::DelayTimes() const
{
    PerLine times;
    for (unsigned index = 0; index < kLineCount; ++index)
        times[index] = TDSP::ClipSample(mLines[index].delay->GetValue(), 0.0f, kLongestDelayMs);
    return times;
}

void DEchoBay::UpdateNetwork(const DMessagePtr&)
{
    const DScopedLock lock(DSPLock());
    if (!mNetwork)
        return;

    const float feedback = mFeedback.GetValue();
    const float matrix[kLineCount * kLineCount] = {
        feedback, 0,         0,         0, //
        0,        0,         -feedback, 0, //
        0,        -feedback, 0,         0, //
        0,        0,         0,         feedback,
    };
    const float plainHertz = mDamping.GetValue();
    const PerLine cutoffs{plainHertz, kBounceBrightness * plainHertz, kBounceBrightness * plainHertz, plainHertz};
    PerLine levels;
    std::ranges::transform(mLines, levels.begin(), [](const Line& line) { return line.level->GetValue(); });

    mNetwork->SetFeedbackMatrix(matrix);
    mNetwork->SetLineInputGains(levels.data());
    mNetwork->SetParametricCutoffs(cutoffs.data());
    const PerLine times = DelayTimes();
    if (!mNetwork->HoldsDelayTimes(times.data())) {
        // The delays change once the main thread has lengthened the lines, a few milliseconds later, in one step.
        if (DAudioTurn::IsActive())
            return AskForLongerLines();
        mNetwork->LengthenLines(times.data());
    }
    mNetwork->SetDelayTimes(times.data());
}

void DEchoBay::AskForLongerLines()
{
    if (mLengthenJob.use_count() == 1)
        (void)TrySendMessage(FindApplication(), mLengthenJob);
}

void DEchoBay::EffectProcess(const DEffectBlock& block)
{
    // Again, if the message could not be sent.
    if (!mNetwork->HoldsDelayTimes(DelayTimes().data()))
        AskForLongerLines();

    // Each is at full level from its own end of the knob up to the middle.
    const float mix = block.controls[0]->GetData()[0];
    const float dry = std::min(2.0f - 2.0f * mix, 1.0f);
    const float wet = std::min(2.0f * mix, 1.0f);

    mNetwork->ProcessChannels(block.inputs, block.outputs, kEffectChannels);
    for (unsigned channel = 0; channel < kEffectChannels; ++channel) {
        block.outputs[channel]->Scale(wet);
        block.outputs[channel]->AddScaled(*block.inputs[channel], dry);
    }
}

int64_t DEchoBay::TailFrames() const
{
    return TruncateToInt64(double{std::ranges::max(DelayTimes())} * mFeedback.GetValue() * kTailFramesPerMs);
}

} // namespace marrowfen
