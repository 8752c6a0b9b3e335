#include "foundation/DNoticePool.h"

#include "foundation/ScopeGuard.h"

#include <algorithm>
#include <thread>

namespace marrowfen {
namespace {

DMessagePtr NewNotice()
{
    return std::make_shared<DMessage>(kMsgValueChanged, true);
}

/// The message, if the pool is its only holder. Making the copy, unlike reading the count, orders what this thread
/// writes after the last reader's release.
DMessagePtr ClaimIfFree(const DMessagePtr& pooled)
{
    if (pooled.use_count() != 1)
        return nullptr;
    return pooled;
}

} // namespace

DNoticePool::DNoticePool(bool prebuilt) : mPrebuilt(prebuilt) {}

DMessagePtr DNoticePool::Take(std::string_view path)
{
    DMessagePtr notice = TakeFree();
    mOwed = !notice && mPrebuilt;
    if (mOwed)
        return nullptr;
    if (!notice)
        notice = NewNotice();
    notice->SetSmallName(path);
    return notice;
}

DMessagePtr DNoticePool::TakeFree()
{
    // When two threads set one value at the same moment, the second does without the pool rather than wait.
    if (mInUse.exchange(true))
        return nullptr;
    ScopeGuard release([&] { mInUse = false; });

    for (size_t tried = 0; tried < mMessages.size(); ++tried) {
        mNext %= mMessages.size();
        if (DMessagePtr notice = ClaimIfFree(mMessages[mNext++]))
            return notice;
    }
    return !mPrebuilt && mMessages.size() < kCapacity ? mMessages.emplace_back(NewNotice()) : nullptr;
}

void DNoticePool::SetPath(std::string_view path)
{
    if (mInUse.exchange(true))
        return;
    ScopeGuard release([&] { mInUse = false; });

    for (const DMessagePtr& pooled : mMessages)
        if (const DMessagePtr notice = ClaimIfFree(pooled))
            notice->SetSmallName(path);
}

void DNoticePool::Prebuild(std::string_view path)
{
    if (!mPrebuilt)
        return;
    // Taking a notice holds the pool for a moment only, and this is never the audio thread.
    while (mInUse.exchange(true))
        std::this_thread::yield();
    ScopeGuard release([&] { mInUse = false; });

    mMessages.reserve(kCapacity);
    while (mMessages.size() < kCapacity)
        mMessages.emplace_back(NewNotice())->SetSmallName(path);
}

void DNoticePool::Reserve(size_t count, std::string_view path)
{
    if (mInUse.exchange(true))
        return;
    ScopeGuard release([&] { mInUse = false; });

    mMessages.reserve(kCapacity);
    while (mMessages.size() < std::min(count, kCapacity))
        mMessages.emplace_back(NewNotice())->SetSmallName(path);
}

} // namespace marrowfen
