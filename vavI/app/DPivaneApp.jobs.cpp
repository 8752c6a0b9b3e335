#include "app/DPivaneApp.h"

#include "app/DInstanceLock.h"
#include "backing/BackingMessages.h"
#include "backing/drums/DDrumLoader.h"
#include "effects/EffectsMessages.h"
#include "engine/DLooperBay.h"
#include "foundation/DSemaphore.h"
#include "foundation/ScopeGuard.h"
#include "riffs/song/DRiffSwitcher.h"
#include "screens/main/DPivaneWindow.h"
#include "windowing/dialogs/DMessageDialog.h"

namespace marrowfen {

namespace {

constexpr int32_t kLoaderWeight = 2;
constexpr int32_t kFileLoopWeight = 4;
constexpr int32_t kFileLoopWaitMilliseconds = 50;

constexpr int64_t kEngineWaitMicroseconds = 10'000'000;
/// How many generations of messages that other messages set off are waited for.
constexpr int kMostFollowUps = 32;

void Start(DNode& parent, DLooper& loop, int32_t weight)
{
    loop.SetTaskWeight(weight);
    parent.AddChild(loop);
    loop.Run();
}

void Finish(std::unique_ptr<DLooper> loop)
{
    if (!loop)
        return;
    // What is queued may be the end of a take, so there is no time limit.
    loop->Stop(false);
    loop->Join();
    loop->Detach(false);
}

void SignalWhenDrained(DNode& engine, const std::shared_ptr<DSemaphore>& drained, int followUps)
{
    engine.Post([&engine, drained, followUps] {
        if (followUps > 0 && engine.Looper()->QueuedMessageCount() > 0)
            SignalWhenDrained(engine, drained, followUps - 1);
        else
            drained->Signal();
    });
}

} // namespace

void DPivaneApp::PostJob(DLooper& loop, Job job, DMessagePtr argument)
{
    loop.Post([this, job, argument = std::move(argument)] { RunJob(job, argument); });
}

void DPivaneApp::PostJob(Job job, DMessagePtr argument)
{
    const std::lock_guard lock(mLoadersMutex);
    if (mSongLoader)
        PostJob(*mSongLoader, job, std::move(argument));
}

void DPivaneApp::PostLockedJob(Job job, DMessagePtr argument, const std::string& label)
{
    const std::lock_guard lock(mLoadersMutex);
    if (!mSongLoader)
        return;
    const DMessagePtr message =
        MakeFunctionMessage([this, job, argument = std::move(argument)] { RunJob(job, argument); }, mWindow.get());
    message->SetString(kKeyStatus, label);
    SetBusy(true);
    SendMessage(mSongLoader.get(), message);
}

void DPivaneApp::RunJob(const Job& job, const DMessagePtr& argument)
{
    ++mRunningJobs;
    const ScopeGuard done([this] { --mRunningJobs; });
    try {
        job(*this, argument);
    } catch (...) {
        const DException error = DException::FromCurrent();
        DException::Log(error);
        DException::Report(error);
        ReleaseAfterFailedJob();
    }
}

/// Whatever the job was in the middle of, the user must be able to save and to quit.
void DPivaneApp::ReleaseAfterFailedJob()
{
    mSong.phase.DropAll();
    ClearStatus();
    PostNotBusy("failed job");
    Post([this] {
        AllowClosing();
        if (mRun.launching)
            EndLaunch();
    });
}

void DPivaneApp::StartLoaders()
{
    const std::lock_guard lock(mLoadersMutex);
    if (!mSongLoader) {
        mSongLoader = std::make_unique<DLooper>("songloader");
        Start(*this, *mSongLoader, kLoaderWeight);
    }
    if (!mDrumLoader) {
        mDrumLoader = std::make_unique<DDrumLoader>();
        Start(*this, *mDrumLoader, kLoaderWeight);
    }
    if (!mFileLoop) {
        mFileLoop = std::make_unique<DLooper>("filelooper");
        mFileLoop->SetWaitTime(kFileLoopWaitMilliseconds);
        Start(*this, *mFileLoop, kFileLoopWeight);
    }
}

void DPivaneApp::StopLoaders()
{
    Finish(TakeLoader(mDrumLoader));
    Finish(TakeLoader(mFileLoop));
}

void DPivaneApp::StopSongLoader()
{
    // It stays in place until it has ended, since a job that is still queued may start the loaders.
    if (mSongLoader) {
        mSongLoader->Stop(false);
        mSongLoader->Join();
    }
    Finish(TakeLoader(mSongLoader));
}

bool DPivaneApp::IsDrumLoaderBusy() const
{
    const std::lock_guard lock(mLoadersMutex);
    return mDrumLoader && mDrumLoader->IsLoading();
}

void DPivaneApp::SendToSelf(const DMessagePtr& message)
{
    SendMessage(this, message);
}

void DPivaneApp::RetryOnNextTick(const DMessagePtr& message)
{
    mRetries.push_back(message);
}

void DPivaneApp::Tick()
{
    for (const DMessagePtr& message : std::exchange(mRetries, {}))
        SendToSelf(message);
    mInputPreset.SaveOnceSettled();

    // Files from another instance wait in their pipe for as long as they would be refused.
    if (mInstanceLock && !mRun.launching && mWindow && !mWindow->IsBusy() && !DGenericDialog::Frontmost())
        OpenDocuments(mInstanceLock->TakeHandedOver());
}

void DPivaneApp::SetBusy(bool busy)
{
    if (mWindow)
        mWindow->SetBusy(busy);
}

void DPivaneApp::PostNotBusy(const std::string& source)
{
    SendToSelf(MakeMessage(kMsgUnlockWindow, {{kKeySource, source}}));
}

void DPivaneApp::AllowClosing()
{
    if (mWindow)
        mWindow->SetCloseAllowed(true);
}

void DPivaneApp::StopTransports()
{
    if (!mGraph.switcher)
        return;
    mGraph.switcher->StopTransports();
    WaitForEngine();
}

void DPivaneApp::WaitForEngine()
{
    if (!mGraph.looper || !mGraph.looper->IsRunning())
        return;
    const auto drained = std::make_shared<DSemaphore>("engine drained");
    SignalWhenDrained(*mGraph.looper, drained, kMostFollowUps);
    drained->WaitFor(kEngineWaitMicroseconds);
}

void DPivaneApp::ShowNotice(const std::string& title, const std::string& text)
{
    DMessageDialog(DMessageType::Information, title, text).ShowBlocking(GetMainWindow());
}

bool DPivaneApp::AskYesOrNo(const std::string& title, const std::string& text)
{
    DMessageDialog dialog(DMessageType::YesNo, title, text);
    dialog.ShowBlocking(GetMainWindow());
    return dialog.Result() == DDialogResult::Yes;
}

} // namespace marrowfen
