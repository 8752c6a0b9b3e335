#pragma once

#include <cstdint>

// The calls through which sliced loops are read. A loop is a WAV file, whatever its extension: see DWaveLoop.
// Any thread may make them, but a handle belongs to one thread at a time.

namespace marrowfen {

enum class RexResult : int32_t {
    NoError = 1,

    NotEnoughMemoryForDLL = 100,
    UnableToLoadDLL = 101,
    DLLTooOld = 102,
    DLLNotFound = 103,
    APITooOld = 104,
    OutOfMemory = 105,
    FileCorrupt = 106,
    REX2FileTooNew = 107,
    FileNeedsNewerDLL = 108,
    OSVersionNotSupported = 109,

    DLLNotLoaded = 200,
    DLLAlreadyLoaded = 201,
    InvalidHandle = 202,
    InvalidSize = 203,
    InvalidArgument = 204,
    InvalidSlice = 205,
    InvalidSampleRate = 206,
    BufferTooSmall = 207,
    IsBeingPreviewed = 208,
    NotBeingPreviewed = 209,
    InvalidTempo = 210,
};

struct RexInfo {
    int32_t channels = 0;
    int32_t sampleRate = 0;
    int32_t sliceCount = 0;
    /// In thousandths of a beat per minute. Loops are never stretched, so the two are the same.
    int32_t tempo = 0;
    int32_t recordedTempo = 0;
    int32_t loopTicks = 0;
    int32_t numerator = 0;
    int32_t denominator = 0;
    int32_t bitDepth = 0;
};

struct RexSliceInfo {
    int32_t tick = 0;
    /// At the output rate; at least 1.
    int32_t frames = 0;
};

using RexHandle = struct RexLoop*;

/// NoError the first time and DLLAlreadyLoaded afterwards. Until then every other call answers DLLNotLoaded.
RexResult REXLoadLibrary();

RexResult REXGetInfoFromBuffer(int32_t byteCount, const char* bytes, int32_t infoSize, RexInfo* info);

/// The handle borrows the bytes until REXDelete.
RexResult REXCreate(RexHandle* handle, const char* bytes, int32_t byteCount);
/// Sets the handle to null, which it may be already.
void REXDelete(RexHandle* handle);

/// The output rate starts as the file's own.
RexResult REXSetOutputSampleRate(RexHandle handle, int32_t sampleRate);
RexResult REXGetInfo(RexHandle handle, int32_t infoSize, RexInfo* info);
RexResult REXGetSliceInfo(RexHandle handle, int32_t index, int32_t infoSize, RexSliceInfo* info);

/// Fills two buffers of `frames` samples; the second may be null for a mono file.
RexResult REXRenderSlice(RexHandle handle, int32_t index, int32_t frames, float* const* channels);

} // namespace marrowfen
