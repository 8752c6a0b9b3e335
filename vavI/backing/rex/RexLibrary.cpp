#include "backing/rex/RexLibrary.h"

#include "backing/rex/DWaveLoop.h"
#include "backing/rex/Resample.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace marrowfen {

struct RexLoop {
    DWaveLoop wave;
    int32_t outputRate;
};

namespace {

// Slices may share samples, so a small file can ask for any amount of memory. This is some 50 minutes.
constexpr int64_t kMostOutputFrames = int64_t{1} << 27;

std::atomic<bool> libraryLoaded = false;

int64_t OutputFrames(const DWaveLoop& wave, const DWaveLoop::Slice& slice, int32_t outputRate)
{
    return std::max<int64_t>(int64_t{slice.frames} * outputRate / wave.SampleRate(), 1);
}

bool FitsInMemory(const DWaveLoop& wave, int32_t outputRate)
{
    int64_t total = 0;
    for (const DWaveLoop::Slice& slice : wave.Slices())
        total += OutputFrames(wave, slice, outputRate);
    return total <= kMostOutputFrames;
}

RexResult CheckHandle(RexHandle handle)
{
    if (!libraryLoaded)
        return RexResult::DLLNotLoaded;
    return handle ? RexResult::NoError : RexResult::InvalidHandle;
}

RexResult CheckSlice(RexHandle handle, int32_t index)
{
    if (const RexResult result = CheckHandle(handle); result != RexResult::NoError)
        return result;
    return index >= 0 && index < std::ssize(handle->wave.Slices()) ? RexResult::NoError : RexResult::InvalidSlice;
}

template <class Record>
RexResult Deliver(const Record& record, int32_t size, Record* destination)
{
    if (size != sizeof record)
        return RexResult::InvalidSize;
    if (!destination)
        return RexResult::InvalidArgument;
    *destination = record;
    return RexResult::NoError;
}

void RenderChannel(const RexLoop& loop, const DWaveLoop::Slice& slice, int channel, std::span<float> output)
{
    if (loop.outputRate == loop.wave.SampleRate())
        return loop.wave.Read(slice, channel, output.data());

    std::vector<float> recorded(slice.frames);
    loop.wave.Read(slice, channel, recorded.data());
    Resample(recorded, static_cast<double>(loop.wave.SampleRate()) / loop.outputRate, output);
}

} // namespace

RexResult REXLoadLibrary()
{
    return libraryLoaded.exchange(true) ? RexResult::DLLAlreadyLoaded : RexResult::NoError;
}

RexResult REXGetInfoFromBuffer(int32_t byteCount, const char* bytes, int32_t infoSize, RexInfo* info)
{
    RexHandle handle = nullptr;
    RexResult result = REXCreate(&handle, bytes, byteCount);
    if (result == RexResult::NoError)
        result = REXGetInfo(handle, infoSize, info);
    REXDelete(&handle);
    return result;
}

RexResult REXCreate(RexHandle* handle, const char* bytes, int32_t byteCount)
{
    if (!libraryLoaded)
        return RexResult::DLLNotLoaded;
    if (byteCount < 0)
        return RexResult::InvalidSize;
    if (!handle || (!bytes && byteCount > 0))
        return RexResult::InvalidArgument;

    std::optional<DWaveLoop> wave = DWaveLoop::Parse({bytes, static_cast<size_t>(byteCount)});
    if (!wave)
        return RexResult::FileCorrupt;
    const int32_t sampleRate = wave->SampleRate();
    if (!FitsInMemory(*wave, sampleRate))
        return RexResult::OutOfMemory;
    *handle = new RexLoop{std::move(*wave), sampleRate};
    return RexResult::NoError;
}

void REXDelete(RexHandle* handle)
{
    delete *handle;
    *handle = nullptr;
}

RexResult REXSetOutputSampleRate(RexHandle handle, int32_t sampleRate)
{
    if (const RexResult result = CheckHandle(handle); result != RexResult::NoError)
        return result;
    if (!DWaveLoop::IsUsableRate(sampleRate))
        return RexResult::InvalidSampleRate;
    if (!FitsInMemory(handle->wave, sampleRate))
        return RexResult::OutOfMemory;
    handle->outputRate = sampleRate;
    return RexResult::NoError;
}

RexResult REXGetInfo(RexHandle handle, int32_t infoSize, RexInfo* info)
{
    if (const RexResult result = CheckHandle(handle); result != RexResult::NoError)
        return result;

    const DWaveLoop& wave = handle->wave;
    const auto tempo = static_cast<int32_t>(std::min<double>(std::round(wave.Tempo() * 1000), INT32_MAX));
    const RexInfo record{.channels = wave.Channels(),
                         .sampleRate = handle->outputRate,
                         .sliceCount = static_cast<int32_t>(wave.Slices().size()),
                         .tempo = tempo,
                         .recordedTempo = tempo,
                         .loopTicks = wave.LoopTicks(),
                         .numerator = wave.Numerator(),
                         .denominator = wave.Denominator(),
                         .bitDepth = wave.BitDepth()};
    return Deliver(record, infoSize, info);
}

RexResult REXGetSliceInfo(RexHandle handle, int32_t index, int32_t infoSize, RexSliceInfo* info)
{
    if (const RexResult result = CheckSlice(handle, index); result != RexResult::NoError)
        return result;
    const DWaveLoop::Slice& slice = handle->wave.Slices()[index];
    const auto frames = static_cast<int32_t>(OutputFrames(handle->wave, slice, handle->outputRate));
    return Deliver(RexSliceInfo{slice.tick, frames}, infoSize, info);
}

RexResult REXRenderSlice(RexHandle handle, int32_t index, int32_t frames, float* const* channels)
{
    if (const RexResult result = CheckSlice(handle, index); result != RexResult::NoError)
        return result;
    const int channelCount = std::min(handle->wave.Channels(), 2);
    if (!channels || !channels[0] || !channels[channelCount - 1])
        return RexResult::InvalidArgument;
    const DWaveLoop::Slice& slice = handle->wave.Slices()[index];
    const int64_t sliceFrames = OutputFrames(handle->wave, slice, handle->outputRate);
    if (frames < sliceFrames)
        return RexResult::BufferTooSmall;

    for (int channel = 0; channel < channelCount; ++channel) {
        RenderChannel(*handle, slice, channel, {channels[channel], static_cast<size_t>(sliceFrames)});
        std::fill(channels[channel] + sliceFrames, channels[channel] + frames, 0.0f);
    }
    return RexResult::NoError;
}

} // namespace marrowfen
