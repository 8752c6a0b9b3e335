#pragma once

#include <atomic>
#include <string_view>
#include <vector>

#include "foundation/DMessage.h"

namespace marrowfen {

/// Small kMsgValueChanged messages that are used over and over, so that a value set on the audio thread costs no
/// allocation. A message is only handed out again once nobody else holds it. Any thread may call.
///
/// A prebuilt pool never allocates: while its observer's loop is too far behind to free any message, notices are
/// skipped, and the pool owes one until its node sends again, so that the observer still hears the latest value.
/// Its node may skip one too, and have the pool owe it.
class DNoticePool {
public:
    static constexpr size_t kCapacity = 32;

    /// Without `prebuilt` the pool grows to what its node needs. A prebuilt pool is built all at once by Prebuild, as
    /// its node gains an observer: until then it has nobody to notify, and most meters of a long song have nobody.
    explicit DNoticePool(bool prebuilt = false);

    /// A message with that small name, for the caller to fill and send; the oldest free one goes first. When all are
    /// held it is a new one, or null from a prebuilt pool.
    DMessagePtr Take(std::string_view path);

    /// Whether a notice was skipped since the last one that was sent. The node then sends its value even if it has
    /// not changed.
    bool OwesNotice() const { return mOwed; }
    /// For a notice that was taken but could not be sent.
    void Owe() { mOwed = true; }

    /// Names the free messages ahead of time, so that not even their first use allocates.
    void SetPath(std::string_view path);

    /// Builds every message of a prebuilt pool, with that name, on a thread that may allocate. Any thread may be taking
    /// a notice meanwhile. Once built, it does nothing.
    void Prebuild(std::string_view path);

    /// Builds messages with that name until the pool has `count`, and room for all it may grow to: for a node whose
    /// first changes come from the audio thread, such as a transport's mode at a riff's first switch.
    void Reserve(size_t count, std::string_view path);

private:
    DMessagePtr TakeFree();

    const bool mPrebuilt;
    std::atomic<bool> mInUse = false;
    std::atomic<bool> mOwed = false;
    std::vector<DMessagePtr> mMessages;
    size_t mNext = 0;
};

} // namespace marrowfen
