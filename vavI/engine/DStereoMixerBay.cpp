/*
 * Mixes the channels into two work buffers and puts the result on the exports. Init makes the
 * buffers and gives the ports their defaults, and Release takes both away; outside that span a
 * block comes out silent. In a block, PropagateRequest hands the request for a mix on to the
 * imports, and Process then sums the channels, applies the master gain, sets the meters and
 * advances the transport. The solo count is shared with the channels, which change it themselves.
 */
#include "engine/DStereoMixerBay.h"

#include "dsp/TBuffer.h"
#include "engine/DLooperBay.h"
#include "engine/LevelMeters.h"
#include "engine/transport/DTransportNode.h"
#include "foundation/parameters/DControlFloatNode.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace marrowfen {

using TDSP::TBuffer;

namespace {

constexpr float kMeterMaximum = 1'000'000.0f;

DControlFloatNode* MakeMeter(DNode& parent, const char* name)
{
    return parent.MakeChild<DControlFloatNode>(name, 0.0f, kMeterMaximum, 0.0f, "Level", /*usePool=*/true,
                                               /*alwaysNotify=*/true);
}

/// The samples that an import reads, or null unless its buffer spans the work buffer.
const TBuffer* ReadBlock(const DAudioPort& input, const TBuffer& work)
{
    // A source buffer of 256 samples under a work buffer of 512 counts as no data, so that a
    // multiplication finds a sample for each place it fills.
    return input.HasData() && input.ReadBuffer()->GetSize() >= work.GetSize() ? input.ReadBuffer() : nullptr;
}

/// Sample by sample while the gain is moving.
void ApplyGain(TBuffer& result, const TBuffer& signal, const DControlPort& gain)
{
    // The result may be the signal itself, as in Publish. A gain with one frame, or with a buffer
    // too short for the block, is applied as a single value.
    const TBuffer* ramp = ReadBlock(gain, result);
    if (ramp && gain.ReadFrameCount() > 1)
        result.Multiply(signal, *ramp);
    else
        result.MultiplyScalar(signal, gain.ReadValue());
}

/// Whatever lies beyond the frames that a source has published is left over from an earlier block.
void ClearBeyond(TBuffer& buffer, const DAudioPort& input)
{
    // With 100 frames published into a buffer of 256, the samples from 100 on are cleared.
    const auto frames = static_cast<unsigned>(input.ReadFrameCount());
    if (frames < buffer.GetSize())
        buffer.ClearRange(frames, buffer.GetSize());
}

void ScaleStereoSide(TBuffer& result, const DAudioPort& input, const DControlPort& gain)
{
    const TBuffer* signal = ReadBlock(input, result);
    // MixChannels looks at the left input only, so the right one can still be without data here.
    // Unless cleared, the work buffer would add the previous channel's samples to the mix again.
    if (!signal)
        return result.Clear();
    ApplyGain(result, *signal, gain);
    ClearBeyond(result, input);
}

void ScaleMonoSide(TBuffer& result, const DAudioPort& input, float gain)
{
    // Reads the buffer unchecked: MixChannels has already found it long enough for the left work
    // buffer, and the right one has the same length.
    result.MultiplyScalar(*input.ReadBuffer(), gain);
    ClearBeyond(result, input);
}

} // namespace

struct DStereoMixerBay::Buffers {
    std::unique_ptr<TBuffer> Make() const { return TBuffer::Create(settings.maxFrames, settings.sampleRate); }

    /// A device may run blocks shorter than the graph was set up for, and change their size at any time.
    void SetLength(int frames) const
    {
        // All of them change together, because imports are measured against one work buffer and
        // then written into another.
        for (TBuffer* buffer : {pan.get(), channelLeft.get(), channelRight.get(), mixLeft.get(), mixRight.get()})
            buffer->SetLength(static_cast<unsigned>(frames));
    }

    // Must stay ahead of the buffers below, whose initialisers call Make and so read the settings.
    DEngineSettings settings;
    // This one and the next are borrowed from the root bay, and stay null when there is none.
    TBuffer* zero = nullptr;
    TBuffer* one = nullptr;
    std::unique_ptr<TBuffer> pan = Make();
    std::unique_ptr<TBuffer> channelLeft = Make();
    std::unique_ptr<TBuffer> channelRight = Make();
    std::unique_ptr<TBuffer> mixLeft = Make();
    std::unique_ptr<TBuffer> mixRight = Make();
};

DStereoMixerBay::DStereoMixerBay(std::string_view name, int channelCount, bool stereo)
    : DBay(name),
      mMasterGain("mastergain", PortDirection::Import, 0.0f, DStereoMixerChannel::kMaximumGain, 1.0f, kUnitsGain),
      mMeterLeft(MakeMeter(*this, "meterLeft")),
      mMeterRight(MakeMeter(*this, "meterRight"))
{
    AddPort(mMixLeft);
    AddPort(mMixRight);
    AddPort(mMasterGain);
    // There are no buffers yet, so these channels get null defaults until Init. An override of
    // AddChannel in a derived class is not called for them.
    for (int index = 0; index < channelCount; ++index)
        DStereoMixerBay::AddChannel("channel" + std::to_string(index), stereo);
}

// Defined here because destroying the buffers needs their complete type, which the header only
// declares.
DStereoMixerBay::~DStereoMixerBay() = default;

int DStereoMixerBay::AddChannel(std::string_view name, bool stereo)
{
    // Gives the defaults at once, so that a channel added after Init need not wait for the next
    // one.
    GiveDefaults(*mChannels.emplace_back(std::make_unique<DStereoMixerChannel>(*this, name, stereo)));
    return GetChannelCount() - 1;
}

void DStereoMixerBay::RemoveChannel(std::string_view name)
{
    DStereoMixerChannel* channel = FindChannel(name);
    if (!channel)
        return;
    // The count would otherwise keep the solo of a channel that is gone, and IsSilenced would go
    // on silencing the others.
    channel->SetSolo(false);
    // Compares addresses rather than names, so exactly the channel found above goes.
    std::erase_if(mChannels, [&](const auto& other) { return other.get() == channel; });
}

DStereoMixerChannel* DStereoMixerBay::GetChannel(int index) const
{
    return index >= 0 && index < GetChannelCount() ? mChannels[index].get() : nullptr;
}

DStereoMixerChannel* DStereoMixerBay::FindChannel(std::string_view name) const
{
    const auto found = std::ranges::find(mChannels, name, &DStereoMixerChannel::Name);
    return found == mChannels.end() ? nullptr : found->get();
}

void DStereoMixerBay::SetChannelSoloSafe(int index, bool safe)
{
    if (DStereoMixerChannel* channel = GetChannel(index))
        channel->SetSoloSafe(safe);
}

void DStereoMixerBay::Init(const DMessagePtr& settings)
{
    DStereoMixerBay::Release();
    mBuffers = std::make_unique<Buffers>(Buffers{.settings = DEngineSettings::From(settings)});
    // One buffer at centre pan serves all the channels, so nobody may write a single channel's pan
    // into it.
    mBuffers->pan->Fill(DStereoMixerChannel::kCentrePan);
    if (const DLooperBay* root = GetLooperBay()) {
        mBuffers->zero = root->GetZeroBuffer();
        mBuffers->one = root->GetOneBuffer();
    }

    mMasterGain.SetWholeBuffer(mBuffers->one);
    for (const auto& channel : mChannels)
        GiveDefaults(*channel);
}

void DStereoMixerBay::Release()
{
    // Has to come first: PublishSilence and GiveDefaults look at mBuffers, and only once it is
    // null do they give the ports null instead of buffers that no longer exist.
    mBuffers.reset();
    PublishSilence();
    mMasterGain.SetWholeBuffer(nullptr);
    for (const auto& channel : mChannels)
        GiveDefaults(*channel);
}

// Depends on the moment of the call: between Init and Release the ports get the shared buffers, at
// other times null. Hence both of those run it over the whole list.
void DStereoMixerBay::GiveDefaults(DStereoMixerChannel& channel) const
{
    TBuffer* silence = mBuffers ? mBuffers->zero : nullptr;
    channel.mLeft.SetWholeBuffer(silence);
    if (channel.mRight)
        channel.mRight->SetWholeBuffer(silence);
    channel.mGain.SetWholeBuffer(mBuffers ? mBuffers->one : nullptr);
    channel.mPan.SetWholeBuffer(mBuffers ? mBuffers->pan.get() : nullptr);
}

const DAudioPort* DStereoMixerBay::RequestedMix() const
{
    if (mMixLeft.IsRequested())
        return &mMixLeft;
    return mMixRight.IsRequested() ? &mMixRight : nullptr;
}

int DStereoMixerBay::RequestedFrames() const
{
    const DAudioPort* mix = RequestedMix();
    return mix ? mix->RequestedFrames() : 0;
}

// The cast relies on each import of the mixer being an audio port, control ports included. A
// derived class that adds an import must keep to this.
void DStereoMixerBay::PropagateRequest()
{
    // Silenced channels are asked too, so that their sources keep time.
    if (const DAudioPort* mix = RequestedMix())
        for (DPort* port : Imports())
            static_cast<DAudioPort*>(port)->RequestFromSource(mix->RequestedBlock());
}

void DStereoMixerBay::Process()
{
    // Set ahead of the early return, so that a block without a request or without buffers counts
    // as silent too.
    mGaveSilence = true;
    const int frames = RequestedFrames();
    if (frames == 0 || !mBuffers)
        return PublishSilence();

    // Comes before mixing, since ReadBlock judges the imports by the length of the work buffers.
    if (static_cast<unsigned>(frames) != mBuffers->mixLeft->GetSize())
        mBuffers->SetLength(frames);
    if (MixChannels()) {
        mGaveSilence = false;
        Publish(mMixLeft, *mBuffers->mixLeft, *mMeterLeft, frames);
        Publish(mMixRight, *mBuffers->mixRight, *mMeterRight, frames);
    } else {
        PublishSilence();
    }

    // A silent block advances the clock by its frames as well; only the early return above leaves
    // it standing.
    if (DTransportNode* transport = GetTransport(); transport && !transport->IsStopped())
        transport->Advance(frames);
}

bool DStereoMixerBay::IsSilenced(const DStereoMixerChannel& channel) const
{
    // Mute wins over solo and solo-safe. A channel that is both muted and soloed is silent itself,
    // yet still counts, so the others stay silent too.
    return channel.IsMuted() || (mSoloCount > 0 && !channel.IsSolo() && !channel.IsSoloSafe());
}

/// False when no channel had anything to give.
bool DStereoMixerBay::MixChannels()
{
    // MixChannel adds to these two, so they must start each block from zero.
    mBuffers->mixLeft->Clear();
    mBuffers->mixRight->Clear();

    bool mixed = false;
    for (const auto& channel : mChannels) {
        if (IsSilenced(*channel)) {
            channel->ShowSilence();
        } else if (!channel->mSourceRestsSilent.load(std::memory_order_relaxed) &&
                   ReadBlock(channel->mLeft, *mBuffers->channelLeft)) {
            // The left input alone decides whether a channel takes part, for stereo channels too.
            // One that is passed over keeps its meters as they are.
            MixChannel(*channel);
            mixed = true;
        }
    }
    return mixed;
}

void DStereoMixerBay::MixChannel(DStereoMixerChannel& channel)
{
    TBuffer& left = *mBuffers->channelLeft;
    TBuffer& right = *mBuffers->channelRight;
    if (channel.IsStereo()) {
        ScaleStereoSide(left, channel.mLeft, channel.mGain);
        ScaleStereoSide(right, *channel.mRight, channel.mGain);
    } else {
        // Sine and cosine keep the power the same wherever the channel is placed.
        const float gain = channel.mGain.ReadValue();
        // Pan 0 gives angle 0 and the left side only. Pan 0.5 gives 45 degrees and about 0.707 on
        // each side, whose squares add up to 1.
        const double angle = channel.mPan.ReadValue() * (std::numbers::pi / 2);
        ScaleMonoSide(left, channel.mLeft, static_cast<float>(std::cos(angle)) * gain);
        ScaleMonoSide(right, channel.mLeft, static_cast<float>(std::sin(angle)) * gain);
    }
    mBuffers->mixLeft->AddInPlace(left);
    mBuffers->mixRight->AddInPlace(right);
    // Both work buffers still hold this channel alone, after its own gain and before the master
    // gain.
    channel.ShowPeaks(left, right);
}

void DStereoMixerBay::Publish(DAudioPort& port, TBuffer& mix, DControlFloatNode& meter, int frames)
{
    // Applied before the peak is taken: a mix that peaks at 0.5 under a steady master gain of 2
    // shows 1.0.
    ApplyGain(mix, mix, mMasterGain);
    ShowLevel(&meter, mix.Peak());
    port.SetBuffer(&mix, frames);
}

void DStereoMixerBay::PublishSilence()
{
    TBuffer* silence = mBuffers ? mBuffers->zero : nullptr;
    // A count of 0 tells a reader such as ClearBeyond that no sample in the buffer belongs to this
    // block.
    mMixLeft.SetBuffer(silence, 0);
    mMixRight.SetBuffer(silence, 0);
}

void DStereoMixerBay::TransportChanged()
{
    if (const DTransportNode* transport = GetTransport())
        TempoChanged(transport->GetTempo());
}

void DStereoMixerBay::TargetValueChanged(const DMessagePtr& message)
{
    HandleTransportMessage(message);
}

void DStereoMixerBay::TargetRemoved(DNode* target)
{
    // Process would otherwise go on advancing a node that has been removed.
    if (target == GetTransport())
        SetTransportPointer(nullptr);
}

} // namespace marrowfen
