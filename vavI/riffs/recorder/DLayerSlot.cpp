/*
 * Plays a stored layer through the loop block by block, decoding it from a buffered stream into
 * two float buffers to which the ports then point. Play cuts each block into runs that are wholly
 * sound or wholly silence and has them filled one after another. This depends on `position` and
 * the stream's own place moving together: Seek sets both, and SkipFrames brings the stream round
 * when the loop wraps. The buffers must have been made before Play.
 */
#include "riffs/recorder/DLayerSlot.h"

#include "dsp/TBuffer.h"
#include "foundation/files/DBufferedFileStream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace marrowfen {

namespace {

constexpr int64_t kFadeFrames = 64;

/// Half a cosine, so that a layer that was cut in mid-note neither starts nor ends with a click.
const std::array<float, kFadeFrames> kRamp = [] {
    // Rises from 0 at the first frame through 0.5 at frame 32 to just under 1 at frame 63.
    std::array<float, kFadeFrames> ramp{};
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>((1 - std::cos(i * std::numbers::pi / kFadeFrames)) / 2);
    return ramp;
}();

} // namespace

DLayerSlot::DLayerSlot(const std::string& portName)
    : leftPort(portName, PortDirection::Export), rightPort(portName + "R", PortDirection::Export)
{
}

DLayerSlot::~DLayerSlot() = default;

std::string DLayerSlot::FilePath() const
{
    return stream ? stream->GetPath() : std::string();
}

void DLayerSlot::MakeBuffers(int frames, float sampleRate)
{
    mLeft = TDSP::TBuffer::Create(frames, sampleRate);
    mRight = TDSP::TBuffer::Create(frames, sampleRate);
}

void DLayerSlot::FreeBuffers()
{
    // The ports may still point at these buffers, so they must let go before the memory does.
    PublishSilence(nullptr);
    mLeft.reset();
    mRight.reset();
}

void DLayerSlot::Seek(bool async, int64_t loopPosition)
{
    position = loopPosition;
    stream->Prime(async, StreamPosition(loopPosition));
}

bool DLayerSlot::IsPrimedAt(int64_t loopPosition) const
{
    return stream->IsPrimedAt(StreamPosition(loopPosition));
}

int64_t DLayerSlot::StreamPosition(int64_t loopPosition) const
{
    // With a start offset of 1000 and 4 bytes a frame, loop position 1500 is byte 2000. Positions
    // before the offset give byte 0, where the stream waits for the layer to begin.
    return std::max<int64_t>(0, loopPosition - startOffset) * format.FrameSize();
}

void DLayerSlot::Play(int frames, int64_t loopLength, bool looping, void* scratch)
{
    mLeft->SetLength(frames);
    mRight->SetLength(frames);
    for (int done = 0; done < frames;) {
        // A layer may outlast the loop. With a loop of 1000, an offset of 200 and a length of
        // 1000, 200 frames are unplayed at the wrap; skipping them puts the stream back at its
        // start, ready for position 200.
        if (position >= loopLength) {
            if (!looping)
                return Silence(done, frames - done);
            // The stream goes round at the end of its file, and must do so together with the loop.
            if (position > startOffset)
                SkipFrames(End() - position, scratch);
            position %= loopLength;
        }

        const bool sounds = position >= startOffset && position < End();
        // The next place where sound and silence change over. From position 100 with an offset of
        // 200, a block of 256 gets 100 silent frames and then 156 from the stream. It lies beyond
        // `position` in each case, so `count` is at least 1 and the loop ends.
        const int64_t change = sounds ? End() : position < startOffset ? startOffset : loopLength;
        const int count = static_cast<int>(std::min<int64_t>(frames - done, std::min(change, loopLength) - position));
        if (sounds)
            ReadFrames(done, count, scratch);
        else
            Silence(done, count);
        done += count;
        position += count;
    }
}

void DLayerSlot::ReadFrames(int first, int frames, void* scratch)
{
    // What the disk did not bring in time is a gap; the stream skips it, so the layer stays in time.
    if (stream->Read(scratch, int64_t{frames} * format.FrameSize()) == 0)
        return Silence(first, frames);
    format.Decode(scratch, frames, mLeft->GetData() + first, mRight->GetData() + first);
    FadeEnds(first, frames);
}

void DLayerSlot::FadeEnds(int first, int frames)
{
    const auto scale = [&](int64_t at, float gain) {
        mLeft->GetData()[first + at - position] *= gain;
        mRight->GetData()[first + at - position] *= gain;
    };
    // Play moves `position` on only after this, so here it is still the loop frame of the run's
    // first sample. Where a layer is shorter than two fades, both gains apply to the frames they
    // share.
    const int64_t stop = position + frames;
    for (int64_t at = position; at < std::min(stop, startOffset + kFadeFrames); ++at)
        scale(at, kRamp[at - startOffset]);
    for (int64_t at = std::max(position, End() - kFadeFrames); at < stop; ++at)
        scale(at, kRamp[End() - 1 - at]);
}

void DLayerSlot::Silence(int first, int frames)
{
    std::fill_n(mLeft->GetData() + first, frames, 0.0f);
    std::fill_n(mRight->GetData() + first, frames, 0.0f);
}

void DLayerSlot::SkipFrames(int64_t frames, void* scratch)
{
    // Goes in steps because `scratch` holds only about a block: 200 frames with a step of 128 are
    // read as 128 and 72.
    for (const int64_t step = mLeft->GetSize(); frames > 0; frames -= step)
        stream->Read(scratch, std::min(frames, step) * format.FrameSize());
}

void DLayerSlot::Publish(int frames)
{
    // A sharing slot has nothing in its own buffers. Only pointers are set here, so it may publish
    // before its owner has played the block.
    leftPort.SetBuffer(Owner().mLeft.get(), frames);
    rightPort.SetBuffer(Owner().mRight.get(), frames);
}

void DLayerSlot::PublishSilence(TDSP::TBuffer* silence)
{
    leftPort.SetBuffer(silence, 0);
    rightPort.SetBuffer(silence, 0);
}

} // namespace marrowfen
