/*
 * Packs 16-bit stereo frames into a WavPack file, and unpacks them again, behind the interface of
 * a plain stream. While mOutput is set, Write sends chunks through the codec to WriteBlock, which
 * stores them in the file. Truncate closes both and opens the same path for reading; Read and Seek
 * call it first. Callers count in bytes and the codec in frames, four bytes to a frame even when
 * the file is mono. Both directions share mChunk, because the library works on 32-bit samples.
 */
#include "audiofiles/DWavPackStream.h"

#include <wavpack/wavpack.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace marrowfen {

namespace {

constexpr int kBytesPerSample = 2;
constexpr int kBytesPerFrame = 2 * kBytesPerSample;
constexpr int kSampleRate = 44100;
// Bits of the speaker mask: left is 1 and right is 2, together 3, and the centre is 4.
constexpr int kCentreSpeaker = 4;
constexpr int kLeftAndRightSpeakers = 3;
constexpr int64_t kUnknownLength = -1;
constexpr size_t kErrorTextSize = 81;

} // namespace

struct DWavPackStream::Codec {
    explicit Codec(WavpackContext* opened) : context(opened) {}
    ~Codec() { WavpackCloseFile(context); }

    WavpackContext* const context;
};

std::unique_ptr<DWavPackStream> DWavPackStream::Open(const std::string& path, StreamMode mode, int kilobitsPerSecond,
                                                     bool mono)
{
    auto stream = std::make_unique<DWavPackStream>(path, mode, kilobitsPerSecond, mono);
    return stream->IsOpen() ? std::move(stream) : nullptr;
}

DWavPackStream::DWavPackStream(std::string path, StreamMode mode, int kilobitsPerSecond, bool mono)
    : mPath(std::move(path)), mMono(mono)
{
    // Any mode other than Read and Write leaves the stream without a codec, and Open then answers
    // null.
    if (mode == StreamMode::Write)
        mOutput = DFileStream::CreateOrReplace(mPath, StreamMode::Write);
    mInUse.emplace(mPath);
    if (mode == StreamMode::Write)
        OpenForWriting(kilobitsPerSecond);
    else if (mode == StreamMode::Read)
        OpenForReading();
}

DWavPackStream::~DWavPackStream() = default;

void DWavPackStream::OpenForWriting(int kilobitsPerSecond)
{
    WavpackConfig config{};
    config.bits_per_sample = 8 * kBytesPerSample;
    config.bytes_per_sample = kBytesPerSample;
    config.num_channels = StoredChannels();
    config.channel_mask = mMono ? kCentreSpeaker : kLeftAndRightSpeakers;
    config.sample_rate = kSampleRate;
    config.block_samples = kChunkFrames;
    config.flags = CONFIG_FAST_FLAG;
    if (kilobitsPerSecond != kLossless) {
        config.flags |= CONFIG_HYBRID_FLAG | CONFIG_BITRATE_KBPS;
        config.bitrate = static_cast<float>(kilobitsPerSecond);
    }

    // The library keeps this pointer for WriteBlock, so the stream must not move while the codec
    // lives.
    WavpackContext* context = WavpackOpenFileOutput(WriteBlock, this, nullptr);
    if (!context)
        return;
    auto codec = std::make_unique<Codec>(context);
    // If either call fails, the local codec closes the context on return, and mCodec stays null.
    if (WavpackSetConfiguration64(context, &config, kUnknownLength, nullptr) && WavpackPackInit(context))
        mCodec = std::move(codec);
}

void DWavPackStream::OpenForReading()
{
    char error[kErrorTextSize];
    WavpackContext* context = WavpackOpenFileInput(mPath.c_str(), error, 0, 0);
    if (!context)
        return;
    auto codec = std::make_unique<Codec>(context);
    // A stereo file opened as mono, or the reverse, is refused here, since UnpackChunk relies on
    // the channel count.
    if (WavpackGetNumChannels(context) == StoredChannels() && WavpackGetBytesPerSample(context) == kBytesPerSample)
        mCodec = std::move(codec);
}

int DWavPackStream::WriteBlock(void* stream, void* bytes, int32_t count)
{
    auto& self = *static_cast<DWavPackStream*>(stream);
    // An exception must not cross the library's frames; Write throws it afterwards.
    try {
        return self.mOutput->Write(bytes, count) == count;
    } catch (...) {
        self.mWriteError = std::current_exception();
        return false;
    }
}

int64_t DWavPackStream::TotalFrames() const
{
    // The library answers -1 for an unknown length, as it was given in OpenForWriting; that
    // becomes 0.
    return mCodec ? std::max<int64_t>(WavpackGetNumSamples64(mCodec->context), 0) : 0;
}

int64_t DWavPackStream::GetLength()
{
    return TotalFrames() * kBytesPerFrame;
}

int64_t DWavPackStream::Write(const void* source, int64_t count)
{
    if (!mOutput || !mCodec)
        return 0;
    const auto* samples = static_cast<const int16_t*>(source);
    const int64_t frames = count / kBytesPerFrame;
    bool packed = true;
    // 2500 frames go out as chunks of 1024, 1024 and 452. The factor 2 steps over both samples of
    // each frame.
    for (int64_t done = 0; packed && done < frames; done += kChunkFrames)
        packed = PackChunk(samples + 2 * done, static_cast<int>(std::min<int64_t>(frames - done, kChunkFrames)));
    packed = packed && WavpackFlushSamples(mCodec->context);

    // Checked after the flush, which can call WriteBlock too. The exchange clears the error, so
    // that it is thrown once.
    if (mWriteError)
        std::rethrow_exception(std::exchange(mWriteError, nullptr));
    return packed ? count : 0;
}

bool DWavPackStream::PackChunk(const int16_t* frames, int count)
{
    if (mMono) {
        // Halved before adding, each half rounded toward zero: 1000 and 501 are stored as 500 +
        // 250 = 750.
        for (int frame = 0; frame < count; ++frame)
            mChunk[frame] = frames[2 * frame] / 2 + frames[2 * frame + 1] / 2;
    } else {
        std::copy_n(frames, 2 * count, mChunk.begin());
    }
    return WavpackPackSamples(mCodec->context, mChunk.data(), count);
}

int64_t DWavPackStream::Read(void* destination, int64_t count)
{
    Truncate();
    auto* samples = static_cast<int16_t*>(destination);
    // Without a codec the total is 0, so the loop does not run and mCodec is not touched.
    const int64_t frames = std::min(count / kBytesPerFrame, TotalFrames() - mReadPosition);
    int64_t done = 0;
    while (done < frames) {
        const int wanted = static_cast<int>(std::min<int64_t>(frames - done, kChunkFrames));
        const int got = UnpackChunk(samples + 2 * done, wanted);
        done += got;
        // A short chunk means that the data ended early or could not be decoded; only the frames
        // that came are counted.
        if (got != wanted)
            break;
    }
    mReadPosition += done;
    return done * kBytesPerFrame;
}

int DWavPackStream::UnpackChunk(int16_t* frames, int count)
{
    const int got = static_cast<int>(WavpackUnpackSamples(mCodec->context, mChunk.data(), count));
    // Of a mono chunk, samples 0 and 1 both take value 0, and samples 2 and 3 take value 1.
    for (int sample = 0; sample < 2 * got; ++sample)
        frames[sample] = static_cast<int16_t>(mChunk[mMono ? sample / 2 : sample]);
    return got;
}

int64_t DWavPackStream::Seek(int64_t offset, SeekOrigin origin)
{
    Truncate();
    const int64_t frames = offset / kBytesPerFrame;
    const int64_t total = TotalFrames();
    int64_t target = frames;
    if (origin == SeekOrigin::Current)
        target = mReadPosition + frames;
    else if (origin == SeekOrigin::End)
        target = total - std::abs(frames);
    if (target < 0)
        return 0;

    // The library cannot stand at the end of a file, and must not be read after a seek that failed.
    const bool found = target < total && WavpackSeekSample64(mCodec->context, target);
    // After a failed seek, or one past the end, the position is the total, so Read gives nothing
    // until another seek succeeds.
    mReadPosition = found ? target : total;
    return found || target == total ? frames : 0;
}

bool DWavPackStream::Truncate()
{
    if (mOutput) {
        // The codec goes first, because its callback writes to mOutput. The file is closed before
        // it is opened again by path. With mOutput null, later calls change nothing.
        mCodec.reset();
        mOutput.reset();
        OpenForReading();
    }
    return true;
}

} // namespace marrowfen
