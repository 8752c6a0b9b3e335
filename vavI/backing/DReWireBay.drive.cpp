/*
 * Drives the ReWire devices for one block and mixes what they render. Process checks that this bay
 * is the current one and opens a block on the mixer, DescribeBlock fills in the mixer's input from
 * the transport, and DriveDevices runs the devices and mixes the strips into the output buffers
 * that Publish hands to the ports. Events that devices return are dealt with in the same pass, so
 * a new tempo or loop range reaches the transport or the bay between two devices. The mixer's
 * input is filled once, before the first device runs.
 */
#include "backing/DReWireBay.h"

#include "backing/BackingMessages.h"
#include "backing/rewire/DReWireMixer.h"
#include "dsp/TBuffer.h"
#include "engine/LevelMeters.h"
#include "engine/transport/DTransportNode.h"
#include "foundation/ScopeGuard.h"
#include "foundation/parameters/DControlFloatNode.h"

#include <algorithm>
#include <utility>

namespace marrowfen {

void DReWireBay::Process()
{
    const DTransportNode* transport = GetTransport();
    // A bay whose riff is at its very beginning takes the devices over from whichever bay had
    // them.
    if (transport && transport->GetTickPosition() == 0)
        sCurrent = this;

    DReWireMixer& mixer = DReWireMixer::Instance();
    int frames = RequestedFrames();
    if (!transport || sCurrent != this || !mOutputs.front().buffer || !mixer.BeginBlock(frames))
        return Publish(0);
    // Set up only after BeginBlock has succeeded, so that each opened block is closed once, also
    // when a device throws.
    const ScopeGuard endBlock([&] { mixer.EndBlock(); });

    if (!transport->IsLoopOn())
        frames = CutAtRiffEnd(*transport, frames);
    try {
        DescribeBlock(mixer, *transport, frames);
        DriveDevices(mixer, frames);
    } catch (...) {
        // A device that throws costs its own block, not the engine's.
        return;
    }
    Publish(frames);
}

bool DReWireBay::StandsSilent()
{
    return !DReWireMixer::Instance().IsRunning();
}

int DReWireBay::RequestedFrames() const
{
    int frames = 0;
    for (const Output& output : mOutputs)
        if (output.port->IsRequested())
            frames = output.port->RequestedFrames();
    return frames;
}

int DReWireBay::CutAtRiffEnd(const DTransportNode& transport, int frames)
{
    const int64_t ticksLeft = transport.LengthInTicks() - transport.GetTickPosition();
    if (ticksLeft > transport.SamplesToTicks(frames))
        return frames;
    // The devices are told of the stop in this same block, since DescribeBlock runs afterwards.
    // With 3 ticks left and a block of 256 frames lasting 8 ticks, 96 frames are published.
    mPlaying = false;
    return ticksLeft < 0 ? frames : static_cast<int>(std::min<int64_t>(transport.TicksToSamples(ticksLeft), frames));
}

void DReWireBay::DescribeBlock(DReWireMixer& mixer, const DTransportNode& transport, int frames)
{
    const int64_t position = transport.GetTickPosition();
    const int64_t blockEnd = position + transport.SamplesToTicks(frames);
    // With a range of 0 to 3840, an expected position of 2000 and a block ending at 500 make a
    // step back. An expected 3845 does not count, as the riff has simply come round.
    const bool wentBack = mNextPosition > blockEnd && mNextPosition < mLoopEnd;
    // The exchange stands first so that the flag is cleared even when wentBack is true; otherwise
    // the next block would report a second jump.
    const bool jumped = std::exchange(mPositionChanged, false) || wentBack;
    mNextPosition = blockEnd;

    ReWireDriveInput& input = mixer.Input();
    input.playMode = ReWirePlayMode::Stopped;
    if (mPlaying)
        input.playMode = jumped ? ReWirePlayMode::PlayingAfterJump : ReWirePlayMode::Playing;
    // The transport counts from the riff's start, the devices along their own time line: a start
    // of 3840 and a position of 100 give 3940.
    input.position = static_cast<int32_t>(mLoopStart + position);
    input.frames = frames;
    input.tempo = static_cast<int32_t>(transport.GetTempo());
    input.numerator = static_cast<int32_t>(transport.GetTimeSigNumerator());
    input.denominator = static_cast<int32_t>(transport.GetTimeSigDenominator());
    input.loopStart = static_cast<int32_t>(mLoopStart);
    input.loopEnd = static_cast<int32_t>(mLoopEnd);
}

void DReWireBay::DriveDevices(DReWireMixer& mixer, int frames)
{
    for (const Output& output : mOutputs)
        output.buffer->Clear();

    for (int index = 0; index < std::min(kStripCount, mixer.DeviceCount()); ++index) {
        if (!mixer.Drive(mStrips[index].device, /*wantsAudio=*/true))
            continue;
        for (const ReWireEvent& event : mixer.Events())
            HandleDeviceEvent(event);
        MixStrip(mixer, mStrips[index], frames);
    }

    // The others keep time, so that they are in step once a strip is given to them.
    for (int device = 0; device < mixer.DeviceCount(); ++device)
        if (!IsBound(device))
            mixer.Drive(device, /*wantsAudio=*/false);
}

void DReWireBay::MixStrip(const DReWireMixer& mixer, const Strip& strip, int frames)
{
    const int sides = static_cast<int>(strip.meters.size());
    const float gain = strip.gain->GetValue();
    for (int side = 0; side < sides; ++side) {
        TDSP::TBuffer& work = *mOutputs[side].stripWork;
        work.Clear();
        // Even channels go left and odd ones right: of six, the left side sums 0, 2 and 4.
        for (int channel = side; channel < mixer.ChannelCount(); channel += sides)
            if (const TDSP::TBuffer* rendered = mixer.RenderedChannel(channel))
                work.AddScaledRange(*rendered, gain, frames);
        // The strip is mixed by itself first, so that its meter shows its own level, after the
        // gain.
        ShowLevel(strip.meters[side], work.Peak());
        mOutputs[side].buffer->AddInPlace(work);
    }
}

void DReWireBay::Publish(int frames)
{
    for (const Output& output : mOutputs)
        output.port->SetBuffer(output.buffer.get(), frames);
}

void DReWireBay::HandleDeviceEvent(const ReWireEvent& event)
{
    DTransportNode* transport = GetTransport();
    if (!transport)
        return;

    // Signature and tempo are set on the transport directly, while position, play and stop are
    // only requested from the application by message.
    switch (event.type) {
    case ReWireEventType::Reposition:
        return RequestPosition(event.position);
    case ReWireEventType::Signature:
        return transport->SetTimeSignature(event.signature.numerator, event.signature.denominator);
    case ReWireEventType::Tempo:
        return transport->SetTempo(event.tempo);
    case ReWireEventType::Loop:
        return SetLoopRange(event.loop.start, event.loop.end);
    case ReWireEventType::Play:
        return RequestPlay(*transport);
    case ReWireEventType::Stop:
        return RequestStop(*transport);
    default:
        return;
    }
}

void DReWireBay::RequestPosition(int64_t position)
{
    const int64_t length = RiffTicks();
    const int64_t riffPosition = position - mLoopStart;
    // With a start and length of 3840, position 4000 sends 160. The riff's end, 7680, is accepted
    // too and sends 0. Testing the length first keeps the remainder from dividing by zero.
    if (length > 0 && riffPosition >= 0 && riffPosition <= length)
        SendMessageTo(kPathApp, MakeMessage(kMsgReWireSeek, {{kKeyReWirePosition, position % length}}));
}

void DReWireBay::RequestPlay(const DTransportNode& transport)
{
    if (transport.ModeIs(kModeStop))
        SendMessageTo(kPathApp, MakeMessage(kMsgReWirePlay));
}

void DReWireBay::RequestStop(const DTransportNode& transport)
{
    if (!transport.ModeIs(kModeStop))
        SendMessageTo(kPathApp, MakeMessage(kMsgReWireStop));
}

/// The loop is always one riff long, so moving one end takes the other along, and moving both does nothing.
void DReWireBay::SetLoopRange(int64_t start, int64_t end)
{
    const bool startMoved = start != mLoopStart;
    const bool endMoved = end != mLoopEnd;
    if (!startMoved && !endMoved)
        return;

    if (startMoved != endMoved) {
        const int64_t length = RiffTicks();
        // An end of 1000 with a length of 3840 would put the start at -2840, so the range becomes
        // 0 to 3840.
        mLoopStart = std::max<int64_t>(startMoved ? start : end - length, 0);
        mLoopEnd = mLoopStart + length;
    }
    // Reached also when both ends differ: the range then stays as it was, but the devices are
    // still told of a jump.
    mPositionChanged = true;
}

} // namespace marrowfen
