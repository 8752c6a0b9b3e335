/*
 * Decodes sliced loops through the REX library and shares one copy among all who ask for the same
 * path. Share finds or makes the file, and the load requests keep a count and pass a job to the
 * loader, or run it at once without one. The jobs compare that count with mLoaded under the decode
 * lock, then publish or drop the slices as a whole. Reading a loop's info and decoding it are
 * separate steps, and each reads the whole file into memory.
 */
#include "backing/DRexFile.h"

#include "backing/rex/RexErrors.h"
#include "backing/rex/RexLibrary.h"
#include "dsp/TBuffer.h"
#include "engine/DEngineSettings.h"
#include "foundation/DException.h"
#include "foundation/DMessageFunctor.h"
#include "foundation/DNode.h"
#include "foundation/DebugLog.h"
#include "foundation/ScopeGuard.h"
#include "foundation/files/DStream.h"
#include "foundation/files/FileHelpers.h"

#include <algorithm>
#include <array>
#include <map>

namespace marrowfen {

namespace {

constexpr unsigned kWorkFrames = 8192;
constexpr unsigned kDeclickFrames = 8;
// Sizes up to this limit also fit the 32-bit lengths that the REX calls take.
constexpr int64_t kLargestFile = int64_t{1} << 30;

/// Entries leave by expiring, so giving up a player on the audio thread takes no lock.
class FileCache {
public:
    static FileCache& Instance()
    {
        static FileCache cache;
        return cache;
    }

    std::shared_ptr<DRexFile> Find(const std::string& path)
    {
        const DScopedLock guard(mLock);
        const auto found = mFiles.find(path);
        return found == mFiles.end() ? nullptr : found->second.lock();
    }

    /// Gives the entry that holds: another thread may have added one for the path first.
    std::shared_ptr<DRexFile> Add(std::shared_ptr<DRexFile> file)
    {
        const DScopedLock guard(mLock);
        // Looking and adding happen under one lock, or two threads could each add a file for the
        // path. Find locks again inside it, so DLock must let the same thread in twice.
        if (auto earlier = Find(file->Path()))
            return earlier;
        // Expired entries are swept out here, as nothing removes them when a file goes.
        std::erase_if(mFiles, [](const auto& entry) { return entry.second.expired(); });
        mFiles[file->Path()] = file;
        return file;
    }

private:
    DLock mLock;
    std::map<std::string, std::weak_ptr<DRexFile>> mFiles;
};

std::unique_ptr<DStream> OpenLoop(const std::string& path)
{
    try {
        if (auto stream = OpenStream(path))
            return stream;
    } catch (const DException& error) {
        DException::Log(error);
    }
    DebugLog("DMultiRexPlayer::LoadSlices StreamFromPath failed: %s\n", path);
    throw DException("DMultiRexPlayer::LoadSlices StreamFromPath failed");
}

std::vector<char> ReadLoop(const std::string& path)
{
    const auto stream = OpenLoop(path);
    const int64_t length = stream->GetLength();
    if (length < 0 || length > kLargestFile)
        CheckREXError(RexResult::OutOfMemory);

    std::vector<char> bytes(static_cast<size_t>(length));
    // A short read leaves only the bytes that arrived, 600 of 1000 for instance, and a negative
    // result leaves none.
    bytes.resize(static_cast<size_t>(std::max<int64_t>(stream->Read(bytes.data(), length), 0)));
    return bytes;
}

void Declick(TDSP::TBuffer& buffer)
{
    const unsigned frames = buffer.GetSize();
    // Half the length at most, so that the two ramps meet without fading a sample twice: with 6
    // frames the ramp is 3, and both ends touch sample 3 with a gain of 1. At full length the last
    // sample is scaled by 1/8.
    const unsigned ramp = std::min(kDeclickFrames, frames / 2);
    float* samples = buffer.GetData();
    samples[0] = 0;
    for (unsigned step = 1; step <= ramp; ++step) {
        const float gain = static_cast<float>(step) / static_cast<float>(ramp);
        samples[step] *= gain;
        samples[frames - step] *= gain;
    }
}

std::shared_ptr<const int16_t[]> FinishChannel(TDSP::TBuffer& buffer)
{
    // The result is a copy, which frees the work buffer for the next slice.
    Declick(buffer);
    std::shared_ptr<int16_t[]> samples(new int16_t[buffer.GetSize()]);
    buffer.CopyToInt16(samples.get(), buffer.GetSize());
    return samples;
}

DRexSlice DecodeSlice(RexHandle handle, int32_t index, TDSP::TBuffer& left, TDSP::TBuffer* right)
{
    RexSliceInfo info;
    CheckREXError(REXGetSliceInfo(handle, index, sizeof info, &info));
    left.SetLength(static_cast<unsigned>(info.frames));
    if (right)
        right->SetLength(static_cast<unsigned>(info.frames));

    const std::array<float*, 2> channels{left.GetData(), right ? right->GetData() : nullptr};
    CheckREXError(REXRenderSlice(handle, index, info.frames, channels.data()));

    DRexSlice slice{info.tick, info.frames, FinishChannel(left)};
    // A mono slice uses the same samples on both sides, so they are stored and faded only once.
    slice.right = right ? FinishChannel(*right) : slice.left;
    return slice;
}

/// A job for the loader, which does nothing once the file is gone.
DMessagePtr MakeFileJob(const std::weak_ptr<DRexFile>& file, void (DRexFile::*work)())
{
    // The file keeps this job as a member. If the job held the file strongly, the two would keep
    // each other alive and the cache entry would never expire.
    return MakeRepeatingFunctionMessage(std::make_shared<DLambdaFunctor<std::function<void()>>>([file, work] {
        if (const auto held = file.lock())
            (held.get()->*work)();
    }));
}

} // namespace

std::shared_ptr<DRexFile> DRexFile::Share(const std::string& path, int32_t loopTicks)
{
    // A file that is already shared keeps its own loop length; the one passed in is then ignored.
    if (auto file = FileCache::Instance().Find(path))
        return file;
    const std::shared_ptr<DRexFile> file(new DRexFile(path, loopTicks));
    // This can't be done in the constructor, because weak_from_this gives an empty pointer until a
    // shared_ptr owns the file.
    file->MakeJobs();
    return FileCache::Instance().Add(file);
}

DRexFile::DRexFile(std::string path, int32_t loopTicks) : mPath(std::move(path)), mLoopTicks(loopTicks)
{
    REXLoadLibrary();
    if (loopTicks <= 0)
        ReadInfo();
}

void DRexFile::MakeJobs()
{
    mLoadJob = MakeFileJob(weak_from_this(), &DRexFile::LoadSlices);
    mUnloadJob = MakeFileJob(weak_from_this(), &DRexFile::UnloadSlices);
}

void DRexFile::ReadInfo()
{
    const std::vector<char> bytes = ReadLoop(mPath);
    RexInfo info;
    CheckREXError(REXGetInfoFromBuffer(static_cast<int32_t>(bytes.size()), bytes.data(), sizeof info, &info));
    mChannelCount = info.channels;
    mLoopTicks = info.loopTicks;
}

void DRexFile::RequestLoad(DNode* loader)
{
    // Counted before the job is sent, so that the job finds the request. If an unload follows
    // before the loader gets to work, the count is back at 0 and neither job does anything.
    ++mLoadCount;
    if (loader)
        loader->SendMessage(loader, mLoadJob);
    else
        LoadSlices();
}

void DRexFile::RequestUnload(DNode* loader)
{
    --mLoadCount;
    if (loader)
        loader->SendMessage(loader, mUnloadJob);
    else
        UnloadSlices();
}

// The two jobs look at the count as it is by now, so a request that has been taken back meanwhile costs nothing.

void DRexFile::LoadSlices()
{
    const DScopedLock guard(mDecodeLock);
    if (mLoaded || mLoadCount <= 0)
        return;

    std::vector<DRexSlice> slices;
    try {
        Decode(slices);
    } catch (const DException& error) {
        DException::Log(error);
        mDamaged = true;
    }
    // Slices decoded before a failure are published as well: an error at index 3 leaves 0 to 2.
    // The file counts as loaded even so, and is not tried again until it has been unloaded.
    mSlices.Set(std::move(slices));
    mLoaded = true;
}

void DRexFile::UnloadSlices()
{
    const DScopedLock guard(mDecodeLock);
    // With two players loaded, the first unload leaves a count of 1 and the slices stay.
    if (!mLoaded || mLoadCount > 0)
        return;
    mSlices.Set({});
    mLoaded = false;
}

void DRexFile::Decode(std::vector<DRexSlice>& slices)
{
    const std::vector<char> bytes = ReadLoop(mPath);
    RexHandle handle = nullptr;
    // Stands before REXCreate so that the handle is given back whichever of the following checks
    // throws.
    const ScopeGuard deleteHandle([&] { REXDelete(&handle); });
    CheckREXError(REXCreate(&handle, bytes.data(), static_cast<int32_t>(bytes.size())));
    // The rate must be set before the slices are measured and rendered, so that they come out at
    // the engine's rate.
    CheckREXError(REXSetOutputSampleRate(handle, static_cast<int32_t>(kEngineSampleRate)));

    RexInfo info;
    CheckREXError(REXGetInfo(handle, sizeof info, &info));
    mChannelCount = info.channels;
    mLoopTicks = info.loopTicks;
    // More than two channels is no error here: the info is kept, but the loop has no slices and is
    // not marked as damaged.
    if (info.channels > 2)
        return;

    const auto left = TDSP::TBuffer::Create(kWorkFrames, kEngineSampleRate);
    const auto right = info.channels == 2 ? TDSP::TBuffer::Create(kWorkFrames, kEngineSampleRate) : nullptr;
    for (int32_t index = 0; index < info.sliceCount; ++index)
        slices.push_back(DecodeSlice(handle, index, *left, right.get()));
}

} // namespace marrowfen
