#pragma once

#include <cstdint>

// What passes between the host and a mixer library. Each record begins with its own size, so that a library can tell
// whether it was built for the same layout. Positions are ticks; a tempo counts thousandths of a beat per minute.

namespace marrowfen {

inline constexpr int32_t kReWireSuccess = 1;
inline constexpr int32_t kReWireVersion = 3000000;
inline constexpr int kReWireChannels = 256;
inline constexpr int kReWireNameBytes = 32;

/// Null for a device that is not open.
using ReWireHandle = void*;

struct ReWireChannelSet {
    bool Has(int channel) const { return bits[channel / 8] >> channel % 8 & 1; }
    void Add(int channel) { bits[channel / 8] |= static_cast<uint8_t>(1 << channel % 8); }

    uint8_t bits[kReWireChannels / 8] = {};
};

struct ReWireAudioInfo {
    uint32_t size = sizeof(ReWireAudioInfo);
    int32_t sampleRate = 0;
    int32_t maxFrames = 0;
};

struct ReWireOpenInfo {
    uint32_t size = sizeof(ReWireOpenInfo);
    ReWireAudioInfo audio;
};

struct ReWireDeviceInfo {
    uint32_t size = sizeof(ReWireDeviceInfo);
    /// Not terminated when it fills the field.
    char name[kReWireNameBytes] = {};
    int32_t channelCount = 0;
    uint8_t reserved[8192] = {};
    ReWireChannelSet usedChannels;
    uint8_t moreReserved[16] = {};
    /// The most events that the device gives in one block.
    int32_t outputEventCount = 0;
    uint32_t lastReserved = 0;
};
static_assert(sizeof(ReWireDeviceInfo) == 8288);

enum class ReWireEventType : uint16_t {
    Ignored = 10,
    Reposition = 11,
    Signature = 12,
    Tempo = 13,
    Loop = 14,
    Play = 15,
    Stop = 16,
};

/// A device's request to the host.
struct ReWireEvent {
    ReWireEventType type = ReWireEventType::Ignored;
    union {
        int32_t words[5] = {};
        int32_t position;
        int32_t tempo;
        struct {
            uint8_t numerator;
            uint8_t denominator;
        } signature;
        struct {
            int32_t start;
            int32_t end;
        } loop;
    };
};
static_assert(sizeof(ReWireEvent) == 24);

struct ReWireEventList {
    uint32_t size = sizeof(ReWireEventList);
    uint32_t eventBytes = sizeof(ReWireEvent);
    uint32_t count = 0;
    uint32_t capacity = 0;
    ReWireEvent* events = nullptr;
};

enum class ReWirePlayMode : int32_t { Stopped = 0, Playing = 1, PlayingAfterJump = 2 };

struct ReWireDriveInput {
    uint32_t size = sizeof(ReWireDriveInput);
    ReWireEventList events;
    ReWireChannelSet requestedChannels;
    float* channels[kReWireChannels] = {};
    int32_t position = 0;
    int32_t frames = 0;
    ReWirePlayMode playMode = ReWirePlayMode::Stopped;
    int32_t tempo = 0;
    int32_t numerator = 0;
    int32_t denominator = 0;
    int32_t loopStart = 0;
    int32_t loopEnd = 0;
    int32_t loopOn = 1;
};

struct ReWireDriveOutput {
    uint32_t size = sizeof(ReWireDriveOutput);
    ReWireEventList events;
    ReWireChannelSet renderedChannels;
};

/// The library's entry points, which have C linkage. Each gives kReWireSuccess or an error.
struct ReWireFunctions {
    int32_t (*open)(int32_t version, const ReWireOpenInfo* info);
    int32_t (*getDeviceCount)(int32_t* count);
    int32_t (*getDeviceInfo)(int32_t index, ReWireDeviceInfo* info);
    int32_t (*openDevice)(int32_t index, ReWireHandle* handle);
    int32_t (*driveAudio)(ReWireHandle handle, const ReWireDriveInput* input, ReWireDriveOutput* output);
    int32_t (*idle)();
    int32_t (*isCloseDeviceOK)(ReWireHandle handle, int32_t* mayClose);
    int32_t (*closeDevice)(ReWireHandle handle);
    int32_t (*isCloseOK)(int32_t* mayClose);
    int32_t (*close)();
};

} // namespace marrowfen
