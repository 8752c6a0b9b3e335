// Recording: one take for each pass of the loop, kept as a layer or discarded.

#include "riffs/recorder/DRiffRecorderBay.h"
#include "dsp/TBuffer.h"
#include "engine/transport/DTransportNode.h"
#include "foundation/AudioThreadRules.h"
#include "foundation/DException.h"
#include "foundation/DThread.h"
#include "foundation/Format.h"
#include "foundation/files/DBufferedFileStream.h"
#include "riffs/DCollaboration.h"
#include "riffs/RiffsMessages.h"
#include "riffs/layers/DLayerHost.h"
#include "riffs/recorder/DTakeFilePool.h"

namespace marrowfen {

namespace {

constexpr char kNoTakeFileTitle[] = "Recording Stopped";
constexpr char kNoTakeFileText[] = "Fretgrove could not create a file for the next take in %s\n"
                                   "The layers recorded so far have been kept.\n\n%s";

} // namespace

void DRiffRecorderBay::RecordBlock(int frames, const float* left, const float* right)
{
    if (mTail) {
        frames = static_cast<int>(std::min<int64_t>(frames, *mTail));
        *mTail -= frames;
    }
    if (mLatencySkip < 0)
        PadTake(-std::exchange(mLatencySkip, 0));
    int done = static_cast<int>(std::min<int64_t>(mLatencySkip, frames));
    mLatencySkip -= done;
    while (mRecording && done < frames) {
        const int count = static_cast<int>(std::clamp<int64_t>(mLoopLength - mRecordPosition, 0, frames - done));
        WriteToTake(count, left + done, right + done);
        done += count;
        if (mRecordPosition >= mLoopLength)
            FinishPass(done);
    }
    // The user has been told. Going on would only make one empty layer after another.
    if (mRecording && mSlots[mRecordingSlot]->stream->HasFailed()) {
        const DAudioTransition stopping;
        StopTransport();
    }
    if (mTail == 0)
        FinishRecording();
}

/// With silence, where the device's round trip has shrunk and the input that belonged there has gone by. The silence
/// holds at least the largest block, as the scratch that encodes it does, whatever length a block gave it last.
void DRiffRecorderBay::PadTake(int64_t frames)
{
    const int64_t chunk = mSilence ? std::min<int64_t>(mSilence->GetCapacity(), mMaxFrames) : 0;
    while (mRecording && frames > 0 && chunk > 0) {
        const int count = static_cast<int>(std::min({frames, chunk, mLoopLength - mRecordPosition}));
        WriteToTake(count, mSilence->GetData(), mSilence->GetData());
        frames -= count;
        if (mRecordPosition >= mLoopLength)
            FinishPass(0);
    }
}

void DRiffRecorderBay::WriteToTake(int frames, const float* left, const float* right)
{
    LayerSlot& take = *mSlots[mRecordingSlot];
    take.format.Encode(left, right, frames, mScratch->GetData());
    take.stream->Write(mScratch->GetData(), int64_t{frames} * take.format.FrameSize());
    mRecordPosition += frames;
    take.length += frames;
}

void DRiffRecorderBay::FinishPass(int frameInBlock)
{
    // A transition: the take is handed on, and the notices that tell of it may allocate.
    const DAudioTransition passEnds;
    const int take = mRecordingSlot;
    // A scrap from just before the loop's end is not the one take that a single shot is for.
    const bool wasWholePass = mSlots[take]->startOffset == 0;
    const bool kept = EndTake(TakeEnd::LoopEnd);
    // A recording may go on for many passes without a stop, and a crash must not take them all.
    if (kept)
        SendMessageTo(kPathApp, MakeMessage(kMsgPassKept));

    if (mTail) {
        // The next pass was stopped within its first round trip: a false start.
        mRecording = false;
        return RecordingEnded(take);
    }
    if (mSingleShot && (kept || wasWholePass)) {
        PlayOn();
    } else if (!mLooping) {
        mRecording = false;
    } else {
        // Input lags playback by the latency, and this block is yet to be played. So the pass that the new take
        // covers has either begun already, or begins within this block.
        const bool passHasBegun = mPlayPosition + frameInBlock < mLoopLength;
        mRecording = StartNewTake(passHasBegun ? mLoopLength : 2 * mLoopLength);
    }
    if (!mRecording)
        PrepareTakeFiles();
}

/// The take is silent until the play position, were it never to wrap, reaches `nextPassStart`.
bool DRiffRecorderBay::StartNewTake(int64_t nextPassStart)
{
    int index = 0;
    if (!GetFreeSlot(index))
        return false;
    DLayerStreamPtr stream = NextTakeFile();
    if (!stream) {
        ReturnReservation(index);
        return false;
    }

    LayerSlot& take = *mSlots[index];
    {
        const DScopedLock lock(mLock);
        EmptySlot(take, FileFate::Keep);
        take.stream = std::move(stream);
        take.stream->SetLooping(mLooping);
        take.format = *LayerFormat::OfFile(take.FilePath());
        take.name = Format("take%03ld", mTakeCounter++);
        take.startOffset = mRecordPosition;
        take.position = mPlayPosition - nextPassStart;
        mRecordingSlot = index;
    }
    Host().LayerAdded(index, take.name, kLocalOrigin, "");
    return true;
}

DLayerStreamPtr DRiffRecorderBay::NextTakeFile()
{
    try {
        return mTakeFiles->Take();
    } catch (const DException& error) {
        StopTransport();
        SendMessageTo(kPathApp, MakeMessage(kMsgShowMessage,
                                            {{kKeyTitle, kNoTakeFileTitle},
                                             {kKeyContents, Format(kNoTakeFileText, mTakeFolder, error.Message())}}));
        return nullptr;
    }
}

bool DRiffRecorderBay::EndTake(TakeEnd reason)
{
    const bool keep = IsWorthKeeping(*mSlots[mRecordingSlot], reason);
    if (keep)
        KeepTake();
    else
        DiscardTake();
    mRecordPosition = 0;
    return keep;
}

bool DRiffRecorderBay::IsWorthKeeping(const LayerSlot& take, TakeEnd reason) const
{
    // A file of less than a chunk could not be opened again.
    if (take.length * take.format.FrameSize() < take.stream->GetChunkSize())
        return false;
    const DTransportNode* transport = GetTransport();
    if (reason == TakeEnd::LoopEnd || !transport)
        return true;
    // Whoever stops within about a bar has made a false start. A take that ends before its tail is in is shorter than
    // the time it was played for: the answer to what was played last is still on its way back to us.
    const int64_t played = take.length + FramesStillToCome() - mLatencySkip;
    return transport->SamplesToTicks(played) / kTicksPerQuarterNote >= transport->GetTimeSigNumerator();
}

void DRiffRecorderBay::KeepTake()
{
    const int index = mRecordingSlot;
    MarkModified(Path());
    mSlots[index]->stream->Flush();
    mRecordingSlot = kNoSlot;
    Host().LayerRecorded(index, kLocalOrigin);
}

void DRiffRecorderBay::DiscardTake()
{
    const int index = mRecordingSlot;
    ReturnReservation(index);
    Host().LayerRemoved(index, kLocalOrigin);

    const DScopedLock lock(mLock);
    LayerSlot& take = *mSlots[index];
    mDiscardedTakes.push_back(std::move(take.stream));
    EmptySlot(take, FileFate::Keep);
    take.name = kEmptySlotName;
    mRecordingSlot = kNoSlot;
}

void DRiffRecorderBay::EndRecording()
{
    if (!mRecording)
        return DeleteDiscardedTakes();
    if (mTail)
        return;
    mTail = mLatency;
    // Stopped in the lead-in: nothing that is on its way belongs to the take.
    if (mLatencySkip >= *mTail)
        FinishRecording();
}

void DRiffRecorderBay::FinishRecording()
{
    if (!mRecording)
        return;
    // The end of a recording, which is a transition: the riff is told of the take by notices that allocate.
    const DAudioTransition recordingEnds;
    const int take = mRecordingSlot;
    EndTake(TakeEnd::Transport);
    // Only once the take is a layer: whoever waits for the recording to end saves the layers next.
    mRecording = false;
    RecordingEnded(take);
}

void DRiffRecorderBay::RecordingEnded(int lastTake)
{
    mTail.reset();
    mRecordingEnded.Signal();
    // The riff may have been sent back to its start already, while this take could not follow.
    if (!mPlaying && mSlots[lastTake]->stream)
        mSlots[lastTake]->Seek(true, mPlayPosition);
    PrepareTakeFiles();
    DeleteDiscardedTakes();
}

bool DRiffRecorderBay::WaitForRecordingToEnd(int64_t microseconds)
{
    const int64_t deadline = Microseconds() + microseconds;
    // A signal may be left over from a recording that ended unwatched, so each wake-up looks again.
    while (mRecording)
        if (const int64_t left = deadline - Microseconds();
            left <= 0 || mRecordingEnded.WaitFor(left) == DSemaphore::kFailed)
            return !mRecording;
    return true;
}

void DRiffRecorderBay::PlayOn()
{
    DTransportNode* transport = GetTransport();
    mRecording = false;
    mPlaying = true;
    if (transport && transport->IsRecording())
        transport->Play();
}

void DRiffRecorderBay::PrepareTakeFiles()
{
    mTakeFiles->Refill();
}

// At once, rather than in an idle block after the stop: the song layers rest suspended from their stop on, and a take
// left over would go into the song when it is saved.
void DRiffRecorderBay::DeleteDiscardedTakes()
{
    if (mDiscardedTakes.empty())
        return;
    // The end of a recording, which is a transition: the files go to the file looper by messages that allocate.
    const DAudioTransition recordingEnds;
    // A connected client may still be sending a take that lies in its folder.
    const auto collaboration = DCollaboration::Current();
    for (DLayerStreamPtr& take : mDiscardedTakes) {
        const bool inUse = collaboration->IsConnected() && take->GetPath().starts_with(collaboration->RootPath());
        RetireLayerStream(std::move(take), inUse ? FileFate::Keep : FileFate::Delete, mFiller);
    }
    mDiscardedTakes.clear();
}

} // namespace marrowfen
