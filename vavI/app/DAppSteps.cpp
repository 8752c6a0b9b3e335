#include "app/DAppSteps.h"

#include "app/AppState.h"
#include "app/DAudioGraph.h"
#include "effects/EffectsMessages.h"
#include "engine/DLooperBay.h"
#include "foundation/DSemaphore.h"
#include "foundation/DThread.h"
#include "foundation/DebugLog.h"
#include "riffs/DRiffBay.h"
#include "riffs/recorder/DRiffRecorderBay.h"
#include "riffs/song/DRiffSwitcher.h"
#include "screens/main/DPivaneWindow.h"
#include "windowing/DApplication.h"
#include "windowing/dialogs/DMessageDialog.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace marrowfen {

namespace {

/// Far longer than any device's round trip: a device that has delivered nothing for so long has stopped.
constexpr int64_t kTakeEndMicroseconds = 1'000'000;
/// How many generations of messages that other messages set off are waited for.
constexpr int kMostFollowUps = 32;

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

DAppSteps::DAppSteps(DApplication& app, const DRunState& run, const std::unique_ptr<DPivaneWindow>& window,
                     DAudioGraph& graph)
    : mApp(app), mRun(run), mWindow(window), mGraph(graph)
{
}

void DAppSteps::SetBusy(bool busy)
{
    if (mWindow)
        mWindow->SetBusy(busy);
}

void DAppSteps::PostNotBusy(const std::string& source)
{
    SendToSelf(MakeMessage(kMsgUnlockWindow, {{kKeySource, source}}));
}

void DAppSteps::AllowClosing()
{
    if (mWindow)
        mWindow->SetCloseAllowed(true);
}

void DAppSteps::PushStatus(const std::string& text)
{
    if (!mRun.quitting)
        mStatus.Push(text);
}

void DAppSteps::PopStatus()
{
    if (!mRun.quitting)
        mStatus.Pop();
}

void DAppSteps::ClearStatus()
{
    if (!mRun.quitting)
        mStatus.Clear();
}

void DAppSteps::ShowNotice(const std::string& title, const std::string& text)
{
    DMessageDialog(DMessageType::Information, title, text).ShowBlocking(mApp.GetMainWindow());
}

bool DAppSteps::AskYesOrNo(const std::string& title, const std::string& text)
{
    DMessageDialog dialog(DMessageType::YesNo, title, text);
    dialog.ShowBlocking(mApp.GetMainWindow());
    return dialog.Result() == DDialogResult::Yes;
}

void DAppSteps::StopTransports(int64_t microseconds)
{
    if (!mGraph.switcher)
        return;
    const int64_t deadline = Microseconds() + microseconds;
    mGraph.switcher->StopTransports();
    WaitForEngine(microseconds);
    WaitForStoppedTakes(deadline);
}

bool DAppSteps::IsRecording() const
{
    const std::vector<DRiffRecorderBay*> recorders = Recorders();
    return std::ranges::any_of(recorders, &DRiffRecorderBay::IsRecording);
}

std::vector<DRiffRecorderBay*> DAppSteps::Recorders() const
{
    if (!mGraph.switcher)
        return {};
    std::vector<DRiffBay*> riffs = mGraph.switcher->GetRiffs();
    riffs.push_back(mGraph.switcher->GetSongLayersRiff());
    std::vector<DRiffRecorderBay*> recorders;
    for (const DRiffBay* riff : riffs)
        if (DRiffRecorderBay* recorder = riff ? riff->GetRecorder() : nullptr)
            recorders.push_back(recorder);
    return recorders;
}

// A save, a close or a quit that comes right after a stop would otherwise find the last take still waiting for what
// the musician played until they heard the stop, and leave it out. A take still waiting once the time is up is told
// to end all the same, for an engine that wakes up later to end it before whatever else is queued: a save that is
// answered after a quit's stop ran out of time waits for the engine, and would otherwise save the song without it.
void DAppSteps::WaitForStoppedTakes(int64_t deadline)
{
    for (DRiffRecorderBay* recorder : Recorders()) {
        const int64_t left = std::max<int64_t>(deadline - Microseconds(), 0);
        if (recorder->WaitForRecordingToEnd(std::min(left, kTakeEndMicroseconds)))
            continue;
        DebugLog("TAKE ENDED WITHOUT ITS LAST ROUND TRIP: %s\n", recorder->Path());
        recorder->Post([reference = DNodeRef(recorder)] {
            if (auto* stopped = reference.Get<DRiffRecorderBay>())
                stopped->EndRecordingNow();
        });
        WaitForEngine(std::max<int64_t>(deadline - Microseconds(), 0));
    }
}

void DAppSteps::WaitForEngine(int64_t microseconds)
{
    if (!mGraph.looper || !mGraph.looper->IsRunning())
        return;
    const auto drained = std::make_shared<DSemaphore>("engine drained");
    SignalWhenDrained(*mGraph.looper, drained, kMostFollowUps);
    drained->WaitFor(microseconds);
}

int64_t DAppSteps::SongLength()
{
    const auto length = std::make_shared<std::atomic<int64_t>>(0);
    DRiffSwitcher& switcher = *mGraph.switcher;
    switcher.Post([&switcher, length] { *length = switcher.UpdateSongLength(); });
    WaitForEngine();
    return *length;
}

void DAppSteps::Send(DNode* target, const DMessagePtr& message)
{
    mApp.SendMessage(target, message);
}

bool DAppSteps::SendTo(std::string_view path, const DMessagePtr& message)
{
    return mApp.SendMessageTo(path, message);
}

void DAppSteps::SendToSelf(const DMessagePtr& message)
{
    mApp.SendMessage(&mApp, message);
}

void DAppSteps::RetryOnNextTick(const DMessagePtr& message)
{
    mRetries.push_back(message);
}

void DAppSteps::SendRetries()
{
    for (const DMessagePtr& message : std::exchange(mRetries, {}))
        SendToSelf(message);
}

} // namespace marrowfen
