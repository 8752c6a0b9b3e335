#include "riffs/recorder/DRiffRecorderBay.h"

#include "dsp/TBuffer.h"
#include "engine/DDriverBay.h"
#include "engine/DLooperBay.h"
#include "engine/transport/DTransportNode.h"
#include "foundation/AudioThreadRules.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/DBufferedFileStream.h"
#include "riffs/DeviceLatency.h"
#include "riffs/layers/DLayerHost.h"
#include "riffs/recorder/DTakeFilePool.h"

#include <algorithm>
#include <sys/resource.h>
#include <utility>

namespace marrowfen {

namespace {

std::string WithoutDoubledSlash(std::string folder)
{
    if (folder.ends_with("//"))
        folder.pop_back();
    return folder;
}

// Each riff holds its layers' files and a take file ready, so a long song goes beyond the usual limit of 1024.
bool RaiseOpenFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    limit.rlim_cur = limit.rlim_max;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

} // namespace

DRiffRecorderBay::DRiffRecorderBay(std::string_view name, DNode* filler, std::string baseFolder, std::string takeFolder,
                                   RecordFormat format, int inputChannels, int slotCount)
    : DBay(name, "DRiffRecorderBay"),
      mFiller(filler),
      mBaseFolder(std::move(baseFolder)),
      mTakeFolder(WithoutDoubledSlash(std::move(takeFolder))),
      mTakeFiles(std::make_shared<DTakeFilePool>(mTakeFolder, format, inputChannels, slotCount, filler))
{
    [[maybe_unused]] static const bool raised = RaiseOpenFileLimit();

    AddPort(mInputLeft);
    AddPort(mInputRight);
    for (int index = 0; index < slotCount; ++index) {
        LayerSlot& slot = *mSlots.emplace_back(std::make_unique<LayerSlot>("layer" + LongToString(index)));
        AddPort(slot.leftPort);
        AddPort(slot.rightPort);
    }
}

DRiffRecorderBay::~DRiffRecorderBay()
{
    CloseFiles();
}

void DRiffRecorderBay::CloseFiles()
{
    FlushTake();
    for (const auto& slot : mSlots)
        if (slot->stream)
            RetireLayerStream(std::move(slot->stream), FileFate::Keep, mFiller);
    mTakeFiles->Close();
    DeleteDiscardedTakes();
}

void DRiffRecorderBay::CloseFilesForTheEnd()
{
    FlushTake();
    for (const auto& slot : mSlots)
        if (slot->stream)
            slot->stream->Close();
    mTakeFiles->Close();
    DeleteDiscardedTakes();
}

void DRiffRecorderBay::FlushTake() const
{
    if (mRecordingSlot != kNoSlot && mSlots[mRecordingSlot]->stream)
        mSlots[mRecordingSlot]->stream->Flush();
}

DLayerHost& DRiffRecorderBay::Host() const
{
    auto* host = dynamic_cast<DLayerHost*>(Parent());
    if (!host)
        throw DException("A recorder must belong to a riff.");
    return *host;
}

void DRiffRecorderBay::StopTransport() const
{
    if (DTransportNode* transport = GetTransport())
        transport->Stop();
}

void DRiffRecorderBay::TargetRemoved(DNode* target)
{
    if (target == GetTransport())
        SetTransportPointer(nullptr);
}

void DRiffRecorderBay::Init(const DMessagePtr& message)
{
    // The device has changed under a take: what was played so far is kept.
    FinishRecording();
    mPlaying = false;
    SeekLayers(true, 0);

    const DEngineSettings settings = DEngineSettings::From(message);
    mLatency = settings.inputLatency + settings.outputLatency;
    mSilence = HasLooperBay() ? GetLooperBay()->GetZeroBuffer() : nullptr;
    mMaxFrames = settings.maxFrames;
    mScratch = TDSP::TBuffer::Create(2 * settings.maxFrames, settings.sampleRate);
    for (const auto& slot : mSlots)
        slot->MakeBuffers(settings.maxFrames, settings.sampleRate);
    SilencePorts();
    PrepareTakeFiles();
}

void DRiffRecorderBay::Release()
{
    for (const auto& slot : mSlots)
        slot->FreeBuffers();
    mPortsSilenced = false;
    mScratch.reset();
    mSilence = nullptr;
}

void DRiffRecorderBay::PropagateRequest()
{
    if (mSlots.empty() || !mSlots.front()->leftPort.IsRequested())
        return;
    const DBlockFrames block = mSlots.front()->leftPort.RequestedBlock();
    mInputLeft.RequestFromSource(block);
    mInputRight.RequestFromSource(block);
}

int DRiffRecorderBay::RequestedFrames() const
{
    return !mSlots.empty() && mSlots.front()->leftPort.IsRequested() ? mSlots.front()->leftPort.RequestedFrames() : 0;
}

void DRiffRecorderBay::Process()
{
    const int frames = RequestedFrames();
    if (frames == 0 || !mScratch)
        return;

    FollowStart();
    FollowStop();
    FollowDeviceLatency();
    RecordInput();
    if (IsRolling() && mPlayPosition < mLoopLength)
        PlayLayers(frames);
    else if (!mPortsSilenced)
        SilencePorts();
}

void DRiffRecorderBay::ProcessWhileSuspended()
{
    if (!mTail || !mScratch)
        return;
    FollowDeviceLatency();
    RecordInput();
}

bool DRiffRecorderBay::StandsIdle() const
{
    const DTransportNode* transport = GetTransport();
    return !mRecording && !mTail && !mPlaying && mPortsSilenced && transport &&
           transport->StartCount() == mStartsFollowed;
}

void DRiffRecorderBay::CatchUp()
{
    if (mScratch)
        FollowDeviceLatency();
}

void DRiffRecorderBay::RecordInput()
{
    if (!mRecording)
        return;
    if (mInputLeft.HasData() && mInputRight.ReadBuffer())
        RecordBlock(mInputLeft.ReadFrameCount(), mInputLeft.ReadBuffer()->GetData(),
                    mInputRight.ReadBuffer()->GetData());
    // Without input the tail would never end: the take keeps what has come.
    else if (mTail)
        FinishRecording();
}

/// A device's round trip changes with its buffer size, which a sound server may change at any moment. The input that
/// comes in meanwhile was played before, or after, what the take holds so far.
void DRiffRecorderBay::FollowDeviceLatency()
{
    if (!HasLooperBay() || !GetLooperBay()->GetDriver())
        return;
    const int64_t latency = DeviceLatency::Of(*this).RoundTrip();
    if (mRecording)
        mLatencySkip += latency - mLatency;
    if (mTail)
        *mTail = std::max<int64_t>(0, *mTail + latency - mLatency);
    mLatency = latency;
}

void DRiffRecorderBay::PlayLayers(int frames)
{
    for (const auto& slot : mSlots) {
        if (slot->stream)
            slot->Play(frames, mLoopLength, mLooping, mScratch->GetData());
        if (!slot->IsFree())
            slot->Publish(frames);
    }
    mPortsSilenced = false;

    mPlayPosition += frames;
    if (mLooping && mPlayPosition >= mLoopLength)
        mPlayPosition %= mLoopLength;
}

void DRiffRecorderBay::SilencePorts()
{
    for (const auto& slot : mSlots)
        slot->PublishSilence(mSilence);
    mPortsSilenced = true;
}

void DRiffRecorderBay::SeekLayers(bool async, int64_t position)
{
    for (int index = 0; index < GetSlotCount(); ++index) {
        LayerSlot& slot = *mSlots[index];
        if (index == mRecordingSlot)
            slot.position = position - mLoopLength;
        else if (slot.stream)
            slot.Seek(async, position);
    }
    mPlayPosition = position;
}

bool DRiffRecorderBay::AreLayersPrimedAt(int64_t position) const
{
    for (int index = 0; index < GetSlotCount(); ++index)
        if (const LayerSlot& slot = *mSlots[index];
            index != mRecordingSlot && slot.stream && !slot.IsPrimedAt(position))
            return false;
    return true;
}

void DRiffRecorderBay::TransportChanged()
{
    if (const DTransportNode* transport = GetTransport()) {
        UpdateLoopLength();
        LoopModeChanged(transport->IsLoopOn());
    }
}

void DRiffRecorderBay::UpdateLoopLength()
{
    const DTransportNode* transport = GetTransport();
    const int64_t length = std::max<int64_t>(1, transport->LengthInSamples());
    if (std::exchange(mLoopLength, length) == length || !mPlaying)
        return;

    // A musician finds the tempo with the drummer playing, and then presses Record. The transport has kept its place
    // in the bar, which is now another frame, and the take must begin there.
    const int64_t position = transport->GetSamplePosition();
    SeekLayers(true, mLooping && position > 0 ? position % length : position);
}

// A start's notice comes a block late, or later, while another thread holds the tree lock; the layers would then
// start a block after the rest of the song. So whichever comes first, the notice or the start's first block, follows
// the start, once for each.
void DRiffRecorderBay::FollowStart()
{
    const DTransportNode* transport = GetTransport();
    if (!transport)
        return;
    const uint64_t starts = transport->StartCount();
    if (std::exchange(mStartsFollowed, starts) == starts)
        return;
    // A change that a block makes once: the riff is told of a new take by notices that allocate.
    const DAudioAllocation starting;
    if (transport->ModeIs(kModeRecord))
        StartRecording();
    else if (transport->ModeIs(kModePlay))
        StartPlaying();
}

// A stop's notice comes late as a start's does, and the take would go on with what was played after the musician
// heard the stop. So the block follows it too; the notice then finds it done.
void DRiffRecorderBay::FollowStop()
{
    const DTransportNode* transport = GetTransport();
    if (transport && IsRolling() && transport->ModeIs(kModeStop))
        TransportStopped();
}

/// A stop whose notice comes after a later start has been followed.
bool DRiffRecorderBay::IsStopOvertaken() const
{
    const DTransportNode* transport = GetTransport();
    return transport && (transport->ModeIs(kModePlay) || transport->ModeIs(kModeRecord)) &&
           transport->StartCount() == mStartsFollowed;
}

void DRiffRecorderBay::StartRecording()
{
    if (mRecording && !mTail)
        return;
    // Recording again before the last take's tail was in: that take keeps what has come.
    FinishRecording();
    mPlaying = false;
    mRecordPosition = std::max<int64_t>(0, mPlayPosition);
    // Nothing that is played during the lead-in belongs to the take.
    mLatencySkip = mLatency + mRecordPosition - mPlayPosition;
    mRecording = StartNewTake(mLoopLength);
}

void DRiffRecorderBay::StartPlaying()
{
    mPlaying = true;
    EndRecording();
}

void DRiffRecorderBay::TransportStopped()
{
    if (IsStopOvertaken())
        return;
    mPlaying = false;
    SilencePorts();
    EndRecording();
}

void DRiffRecorderBay::LoopModeChanged(bool on)
{
    for (const auto& slot : mSlots)
        if (slot->stream)
            slot->stream->SetLooping(on);
    mLooping = on;
}

} // namespace marrowfen
