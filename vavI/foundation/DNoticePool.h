#pragma once

#include <atomic>
#include <string_view>
#include <vector>

#include "foundation/DMessage.h"

namespace marrowfen {

/// Small kMsgValueChanged messages that are used over and over, so that a value set on the audio thread costs no
/// allocation. A message is only handed out again once nobody else holds it. Any thread may call.
class DNoticePool {
public:
    static constexpr size_t kCapacity = 32;

    /// Without `prebuilt` the pool starts empty, and grows to what its node needs.
    explicit DNoticePool(bool prebuilt = false);

    /// A message with that small name, for the caller to fill and send; the oldest free one goes first. When all are
    /// held it is a new one.
    DMessagePtr Take(std::string_view path);

    /// Names the free messages ahead of time, so that not even their first use allocates.
    void SetPath(std::string_view path);

private:
    DMessagePtr TakeFree();

    std::atomic<bool> mInUse = false;
    std::vector<DMessagePtr> mMessages;
    size_t mNext = 0;
};

} // namespace marrowfen
