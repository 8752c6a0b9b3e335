#pragma once

#include "engine/DAudioPort.h"
#include "riffs/recorder/LayerFiles.h"

#include <memory>
#include <string>

namespace marrowfen {

/// The place of one layer in a recorder: plays a layer file, in time with the loop, into a pair of exports.
///
/// A slot is free, owns a stream, or shares the slot that owns one. Positions are frames from the start of the loop.
/// Only the recorder changes a slot; others may read it on the engine's thread.
class DLayerSlot {
public:
    /// The ports are named `portName`, and that followed by "R".
    explicit DLayerSlot(const std::string& portName);
    ~DLayerSlot();

    bool IsFree() const { return !stream && !sharedFrom; }
    /// The slot whose layer this one plays: the one it shares, or else itself.
    const DLayerSlot& Owner() const { return sharedFrom ? *sharedFrom : *this; }
    DLayerSlot& Owner() { return sharedFrom ? *sharedFrom : *this; }
    /// Of its own stream; empty without one.
    std::string FilePath() const;
    int64_t End() const { return startOffset + length; }

    void MakeBuffers(int frames, float sampleRate);
    void FreeBuffers();

    /// Moves to a position, and has the stream get ready to play from there.
    void Seek(bool async, int64_t loopPosition);
    /// Whether a Seek there would find the stream ready, and touch no disk. Never waits for it.
    bool IsPrimedAt(int64_t loopPosition) const;
    /// Plays the next block into the slot's buffers. `scratch` has room for as many stored frames.
    void Play(int frames, int64_t loopLength, bool looping, void* scratch);
    /// Points the ports at the owner's buffers.
    void Publish(int frames);
    void PublishSilence(TDSP::TBuffer* silence);

    DAudioPort leftPort;
    DAudioPort rightPort;

    DLayerStreamPtr stream;
    LayerFormat format;
    int64_t length = 0;
    int64_t startOffset = 0;
    /// Negative before the loop begins, and for a new take until the loop has come round.
    int64_t position = 0;
    /// The take's name, such as "take001".
    std::string name;

    /// How many other slots play this one's stream.
    int shareCount = 0;
    DLayerSlot* sharedFrom = nullptr;

private:
    /// The byte of the stream that plays at a frame of the loop.
    int64_t StreamPosition(int64_t loopPosition) const;
    void ReadFrames(int first, int frames, void* scratch);
    void FadeEnds(int first, int frames);
    void Silence(int first, int frames);
    void SkipFrames(int64_t frames, void* scratch);

    std::unique_ptr<TDSP::TBuffer> mLeft;
    std::unique_ptr<TDSP::TBuffer> mRight;
};

} // namespace marrowfen
