/*
 * Runs function messages while noting, under the loop's lock, the bay that each one names, so that
 * another thread can ask whether a load is running and make it give up.
 */
#include "backing/drums/DDrumLoader.h"

#include "backing/BackingMessages.h"
#include "backing/drums/DDrummerBay.h"
#include "foundation/ScopeGuard.h"

namespace marrowfen {

namespace {

constexpr int kAbortGraceMilliseconds = 80;

} // namespace

DDrumLoader::DDrumLoader() : DLooper("drumloader") {}

DDrumLoader::~DDrumLoader()
{
    // Joined here, while mLoadingBay and this class's Handle still exist for the running thread.
    StopAndJoin();
}

void DDrumLoader::Handle(const DMessagePtr& message)
{
    if (message->What() != kMsgRunFunction)
        return DLooper::Handle(message);

    SetLoadingBay(message->GetNode(kKeyDrumBay));
    // Clears the bay even when the job throws, so IsLoading cannot stay true after it.
    ScopeGuard done([this] { SetLoadingBay(nullptr); });
    RunFunctionMessage(*message);
}

void DDrumLoader::Stop(bool abandon)
{
    AbortLoad();
    // After at most 80 one-millisecond sleeps the loop is stopped, whether or not the load has
    // ended.
    for (int waited = 0; waited < kAbortGraceMilliseconds && IsLoading(); ++waited)
        DThread::Sleep(1);
    DLooper::Stop(abandon);
}

bool DDrumLoader::IsLoading() const
{
    DScopedLock guard(GetLock());
    return mLoadingBay.Address() != nullptr;
}

void DDrumLoader::SetLoadingBay(const DNode* bay)
{
    DScopedLock guard(GetLock());
    mLoadingBay = bay;
}

void DDrumLoader::AbortLoad()
{
    DScopedLock guard(GetLock());
    if (const auto* bay = mLoadingBay.Get<DDrummerBay>())
        bay->GetDrummer()->AbortLoad();
}

} // namespace marrowfen
