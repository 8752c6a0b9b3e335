#pragma once

#include <cstddef>
#include <cstdint>

/// As much of the binary interface of VST 2 plug-ins as this host uses.
namespace marrowfen::vst {

struct Effect;

/// Both the plug-in's dispatcher and the host's callback.
using Dispatcher = intptr_t (*)(Effect* effect, int32_t opcode, int32_t index, intptr_t value, void* pointer,
                                float real);
using EntryPoint = Effect* (*)(Dispatcher host);
using ProcessCall = void (*)(Effect* effect, float** inputs, float** outputs, int32_t frames);

inline constexpr int32_t kMagic = 0x56737450;
inline constexpr int32_t kVersion = 2400;

// Effect::flags.
inline constexpr int32_t kHasEditor = 0x1;
inline constexpr int32_t kSavesChunks = 0x20;

/// The record that a plug-in makes and owns.
struct Effect {
    int32_t magic;
    Dispatcher dispatch;
    ProcessCall processAdding;
    void (*setParameter)(Effect* effect, int32_t index, float value);
    float (*getParameter)(Effect* effect, int32_t index);
    int32_t programCount;
    int32_t parameterCount;
    int32_t inputCount;
    int32_t outputCount;
    int32_t flags;
    std::byte unused[36];
    void* pluginData;
    void* hostData;
    int32_t uniqueId;
    int32_t version;
    ProcessCall processReplacing;
    std::byte spare[64];
};
static_assert(sizeof(Effect) == 192 && offsetof(Effect, hostData) == 104 && offsetof(Effect, processReplacing) == 120);

struct EditorRect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

/// What the host asks of a plug-in.
enum class Request : int32_t {
    Open = 0,
    Close = 1,
    GetProgram = 3,
    SetSampleRate = 10,
    SetBlockSize = 11,
    SetRunning = 12,
    GetEditorRect = 13,
    OpenEditor = 14,
    CloseEditor = 15,
    EditorIdle = 19,
    GetChunk = 23,
    SetChunk = 24,
    GetName = 45,
    GetVendor = 47,
    GetProduct = 48,
    CanDo = 51,
    GetInterfaceVersion = 58,
};

/// What a plug-in asks of the host.
enum class HostRequest : int32_t {
    GetInterfaceVersion = 1,
    Idle = 3,
    GetSampleRate = 16,
    GetBlockSize = 17,
    GetVendor = 32,
    GetProduct = 33,
    GetProductVersion = 34,
    CanDo = 37,
    GetLanguage = 38,
    UpdateDisplay = 42,
    EndEdit = 44,
};

} // namespace marrowfen::vst
