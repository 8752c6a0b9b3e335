#pragma once

#include "foundation/DLock.h"
#include "foundation/DMessage.h"
#include "foundation/parameters/DPublished.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace marrowfen {

class DNode;

/// One decoded slice. Both sides of a mono file are the same samples.
struct DRexSlice {
    int32_t tick = 0;
    int32_t frames = 0;
    std::shared_ptr<const int16_t[]> left;
    std::shared_ptr<const int16_t[]> right;
};

/// The cache entry of one loop file: its slices, decoded while at least one player wants them. It lives as long as a
/// player or a queued job holds it. Any thread may call anything.
class DRexFile : public std::enable_shared_from_this<DRexFile> {
public:
    /// The path's entry, made if there is none. A new one with a loop length of 0 reads the file, which may throw.
    static std::shared_ptr<DRexFile> Share(const std::string& path, int32_t loopTicks);

    const std::string& Path() const { return mPath; }
    int32_t ChannelCount() const { return mChannelCount; }
    int32_t LoopTicks() const { return mLoopTicks; }
    /// Empty until the whole file has been decoded.
    const DPublished<std::vector<DRexSlice>>& Slices() const { return mSlices; }

    /// These count references, and then decode or free on the loader's thread; at once when that is null. The audio
    /// thread asks for either as the intensity changes, so what they send the loader is built once.
    void RequestLoad(DNode* loader);
    void RequestUnload(DNode* loader);
    /// Whether a load that has been asked of a loader is queued there or running. A job that is dropped unrun no
    /// longer counts.
    bool IsLoading() const { return mLoadJob.use_count() > 1; }
    /// Whether a decode has failed, so that the file plays silence.
    bool IsDamaged() const { return mDamaged; }

private:
    DRexFile(std::string path, int32_t loopTicks);

    /// The jobs hold the file weakly, since it holds them.
    void MakeJobs();
    void ReadInfo();
    void LoadSlices();
    void UnloadSlices();
    void Decode(std::vector<DRexSlice>& slices);

    const std::string mPath;
    std::atomic<int32_t> mChannelCount = 2;
    std::atomic<int32_t> mLoopTicks;
    std::atomic<int> mLoadCount = 0;
    DMessagePtr mLoadJob;
    DMessagePtr mUnloadJob;
    DPublished<std::vector<DRexSlice>> mSlices;

    DLock mDecodeLock;
    bool mLoaded = false; ///< Guarded by mDecodeLock.
    std::atomic<bool> mDamaged = false;
};

} // namespace marrowfen
