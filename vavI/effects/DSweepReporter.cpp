/*
 * Sends a meter's readings to its observers in notices from a pool that is filled once and then
 * reused. Prepare fills the pool and publishes it through mPrepared, which FreeNotice tests before
 * it touches the pool. Without a free notice ReportBlock gives up, whereas Report makes a new one
 * unless it is in an audio turn.
 */
#include "effects/DSweepReporter.h"

#include "effects/EffectsMessages.h"
#include "foundation/AudioThreadRules.h"

namespace marrowfen {

DSweepReporter::DSweepReporter(const DNode& meter)
    : mMeter(meter),
      mRangeKey(meter.Path() + kSuffixSweepRange),
      mDepthKey(meter.Path() + kSuffixSweepDepth),
      mLeftKey(meter.Path() + kSuffixSweepLeft),
      mRightKey(meter.Path() + kSuffixSweepRight)
{
    if (meter.HasObservers())
        Prepare();
}

void DSweepReporter::Prepare()
{
    if (mPrepared)
        return;
    for (DMessagePtr& notice : mNotices) {
        notice = MakeMessage(kMsgValueChanged);
        // Puts in all four keys with zeros, so that later readings meet keys that are there
        // already.
        Write(*notice, {});
    }
    // Pairs with the acquire in FreeNotice: a thread that reads true also sees the finished
    // notices.
    mPrepared.store(true, std::memory_order_release);
}

void DSweepReporter::ReportBlock(const Reading& reading) const
{
    if (!mMeter.HasObservers())
        return;
    if (const DMessagePtr notice = FreeNotice()) {
        Write(*notice, reading);
        // The next block's reading makes good one that could not be sent without waiting.
        mMeter.TryNotifyObservers(notice);
    }
}

void DSweepReporter::Report(const Reading& reading) const
{
    DMessagePtr notice = FreeNotice();
    if (!notice && DAudioTurn::IsActive())
        return;
    if (!notice)
        notice = MakeMessage(kMsgValueChanged);
    Write(*notice, reading);
    mMeter.NotifyObservers(notice);
}

DMessagePtr DSweepReporter::FreeNotice() const
{
    if (!mPrepared.load(std::memory_order_acquire))
        return nullptr;
    // A count of 1 is the pool's own reference. The returned copy makes it 2, so the notice is
    // passed over until its receivers let go.
    for (const DMessagePtr& pooled : mNotices)
        // Making the copy, unlike reading the count, orders the writing after the last reader's release.
        if (pooled.use_count() == 1)
            return pooled;
    return nullptr;
}

void DSweepReporter::Write(DMessage& notice, const Reading& reading) const
{
    notice.SetFloat(mRangeKey, reading.range);
    notice.SetFloat(mDepthKey, reading.depth);
    notice.SetFloat(mLeftKey, reading.left);
    notice.SetFloat(mRightKey, reading.right);
}

} // namespace marrowfen
