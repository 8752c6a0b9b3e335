#include "effects/DEffectNubBay.h"

#include "dsp/TBuffer.h"
#include "dsp/TScratch.h"
#include "effects/DEffectBay.h"
#include "engine/DLooperBay.h"
#include "foundation/AudioThreadRules.h"
#include "foundation/ScopeGuard.h"

#include <algorithm>

namespace marrowfen {

DEffectNubBay::Channel::Channel(std::string_view name)
    : input(name, PortDirection::Import), output(name, PortDirection::Export)
{
}

DEffectNubBay::DEffectNubBay(DEffectBay& owner) : DBay(owner.Name()), mOwner(owner) {}

DEffectNubBay::~DEffectNubBay() = default;

DEffectNubBay::Channel& DEffectNubBay::AddChannel(std::string_view name)
{
    Channel& channel = *mChannels.emplace_back(std::make_unique<Channel>(name));
    AddPort(channel.input);
    AddPort(channel.output);
    mInputArray.push_back(nullptr);
    mOutputArray.push_back(nullptr);
    return channel;
}

DControlPort& DEffectNubBay::AddControl(std::string_view name, float minimum, float maximum, float start,
                                        std::string_view units)
{
    mControls.push_back(std::make_unique<DControlPort>(name, PortDirection::Import, minimum, maximum, start, units));
    AddPort(*mControls.back());
    mControlArray.push_back(nullptr);
    return *mControls.back();
}

void DEffectNubBay::Init(const DMessagePtr& settings)
{
    Release();
    const DLooperBay* engine = GetLooperBay();
    mSharedSilence = engine ? engine->GetZeroBuffer() : nullptr;
    mOwner.SetUp(settings);
}

void DEffectNubBay::Release()
{
    const DScopedLock lock(mOwner.DSPLock());
    mOwner.TearDown();
    mSharedSilence = nullptr;
    for (const auto& channel : mChannels) {
        channel->output.SetBuffer(nullptr, 0);
        channel->buffer.reset();
    }
}

void DEffectNubBay::Prepare(unsigned maxFrames, float sampleRate)
{
    for (size_t index = 0; index < mChannels.size(); ++index) {
        auto& buffer = mChannels[index]->buffer;
        if (!buffer)
            buffer = TDSP::TBuffer::Create(maxFrames, sampleRate);
        mOutputArray[index] = buffer.get();
    }
    mBlockLength = maxFrames;
    mTailLeft = 0;
}

void DEffectNubBay::PropagateRequest()
{
    const DAudioPort& first = mChannels.front()->output;
    if (!first.IsRequested())
        return;
    for (const auto& channel : mChannels)
        channel->input.RequestFromSource(first.RequestedBlock());
    for (const auto& control : mControls)
        control->RequestFromSource(first.RequestedBlock());
}

void DEffectNubBay::PassThrough()
{
    for (const auto& channel : mChannels)
        channel->output.SetBuffer(channel->input.ReadBuffer(), channel->input.ReadFrameCount());
}

void DEffectNubBay::Process()
{
    const DAudioPort& first = mChannels.front()->output;
    if (!first.IsRequested() || first.RequestedFrames() <= 0)
        return;
    const auto frames = static_cast<unsigned>(first.RequestedFrames());

    DLock& lock = mOwner.DSPLock();
    // The main thread clears an idle effect, or one suspended with its riff, under the lock. A block that finds it
    // clearing, or at any work on an idle effect, waits for nothing: a silent one has nothing to do, and one with a
    // signal, as when its riff starts, plays it as it is, so that the effect comes in a block later.
    if (!lock.TryLock()) {
        if ((mOwner.mIdle || mOwner.mClearing) && mSharedSilence)
            return HasSignal(frames) ? PassThrough() : ShowIdle();
        lock.Lock();
    }
    const ScopeGuard unlock([&] { lock.Unlock(); });
    // The main thread may have stopped the effect since this block looked at its flag.
    if (!mOwner.mHasDSP || !mSharedSilence)
        return PassThrough();

    SetBlockLength(frames);
    const bool hasSignal = HasSignal(frames);
    // A tail can shrink, even to nothing, while it runs.
    const int64_t wholeTail = mOwner.TailFrames();
    mTailLeft = hasSignal ? wholeTail : std::min(mTailLeft, wholeTail);
    mOwner.mIdle = !hasSignal && mTailLeft <= 0;
    if (mOwner.mIdle) {
        ShowIdle();
        if (mOwner.mClearOnceIdle)
            mOwner.ClearWhileIdle();
        return;
    }

    TDSP::TScratch::Lease scratch;
    const bool controlsChanged = GatherControls(frames, scratch);
    mOwner.mCleared = false;
    const DEffectBlock block{mInputArray.data(), mOutputArray.data(), mControlArray.data(), frames, controlsChanged};
    // A sounding block gives itself away in its first samples, sooner than some effects can tell whether they rest.
    mOwner.mResting = InputsAreSilent() && mOwner.IsAtRest();
    if (mOwner.mResting)
        RestInSilence(block);
    else
        mOwner.EffectProcess(block);
    if (!hasSignal)
        FadeTail(wholeTail, frames);
    for (const auto& channel : mChannels)
        channel->output.SetBuffer(channel->buffer.get(), static_cast<int>(frames));
}

void DEffectNubBay::SetBlockLength(unsigned frames)
{
    if (frames != mBlockLength) {
        // A change of the device's block length is a transition, in which an effect may build anew.
        const DAudioTransition newLength;
        mOwner.SetBlockSize(frames);
        mBlockLength = frames;
    }
    for (TDSP::TBuffer* output : mOutputArray)
        if (output->GetSize() != frames)
            output->SetLength(frames);
}

// The engine's silence, which no one resizes, since the bays downstream may read it on other threads.
void DEffectNubBay::ShowIdle()
{
    mOwner.mResting = false;
    for (const auto& channel : mChannels)
        channel->output.SetBuffer(mSharedSilence, 0);
}

bool DEffectNubBay::HasSignal(unsigned frames)
{
    return GatherInputs(frames) && !IsSilenceAfterAStop();
}

/// Whether any channel has a signal.
bool DEffectNubBay::GatherInputs(unsigned frames)
{
    bool anySignal = false;
    for (size_t index = 0; index < mChannels.size(); ++index) {
        const DAudioPort& input = mChannels[index]->input;
        TDSP::TBuffer* signal = input.ReadFrameCount() == static_cast<int>(frames) ? input.ReadBuffer() : nullptr;
        mInputArray[index] = AtLength(signal, frames);
        anySignal |= signal != nullptr;
    }
    return anySignal;
}

// A stopped riff gives its own strip and its backing's the exact silence of their sources, where its layers give none.
// Counted as a signal, it would keep the tail from running out, and the effect from being cleared before the next
// start.
bool DEffectNubBay::IsSilenceAfterAStop() const
{
    return mOwner.mClearOnceIdle && InputsAreSilent();
}

// A layer's stream brings exact zeros wherever its take is silent, before it starts and after it ends.
bool DEffectNubBay::InputsAreSilent() const
{
    return std::ranges::all_of(mInputArray, [](const TDSP::TBuffer* input) { return input->IsSilent(); });
}

void DEffectNubBay::RestInSilence(const DEffectBlock& block)
{
    mOwner.Rest(block);
    for (TDSP::TBuffer* output : mOutputArray)
        output->Clear();
}

/// Whether any control ramps. A control that holds its value brings one frame, which is spread across the block in
/// scratch, since an effect may read every sample of each control.
bool DEffectNubBay::GatherControls(unsigned frames, TDSP::TScratch::Lease& scratch)
{
    bool anyRamp = false;
    for (size_t index = 0; index < mControls.size(); ++index) {
        const DControlPort& control = *mControls[index];
        const int count = control.ReadFrameCount();
        const bool holds = count == 1;
        const bool ramps = !holds && count == static_cast<int>(frames);
        if (holds) {
            TDSP::TBuffer& spread = scratch.Take(frames, mSharedSilence->GetSampleRate());
            spread.Fill(control.ReadBuffer()->GetData()[0]);
            mControlArray[index] = &spread;
        } else {
            mControlArray[index] = AtLength(ramps ? control.ReadBuffer() : nullptr, frames);
        }
        anyRamp |= ramps;
    }
    return anyRamp;
}

/// The buffer, or silence for null, with the length of the block. A source may hand on the engine's silence whole, and
/// that is the thread's silence here too: it must keep its length for everyone. The thread's serves every effect that
/// the thread runs, as a block reads it only while it runs.
const TDSP::TBuffer* DEffectNubBay::AtLength(TDSP::TBuffer* buffer, unsigned frames) const
{
    if (!buffer || buffer == mSharedSilence)
        return &TDSP::TScratch::Silence(frames, mSharedSilence->GetSampleRate());
    if (buffer->GetSize() != frames)
        buffer->SetLength(frames);
    return buffer;
}

void DEffectNubBay::FadeTail(int64_t wholeTail, unsigned frames)
{
    const auto level = [&] { return static_cast<float>(mTailLeft) / static_cast<float>(wholeTail); };
    const float start = level();
    mTailLeft = std::max<int64_t>(mTailLeft - frames, 0);
    for (TDSP::TBuffer* output : mOutputArray)
        output->RampInPlace(start, level());
}

} // namespace marrowfen
