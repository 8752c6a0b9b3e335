#pragma once

#include "app/DStatusStack.h"
#include "foundation/DMessage.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace marrowfen {

class DApplication;
class DNode;
class DPivaneWindow;
class DRiffRecorderBay;
struct DAudioGraph;
struct DRunState;

/// The small steps that every part of the application takes: keeping the main window busy, the status line, asking
/// the user, waiting for the engine, and the messages that the application sends.
///
/// The window is borrowed as the application holds it, so these steps do nothing before it opens and after it has
/// gone. Main thread, unless noted.
class DAppSteps {
public:
    DAppSteps(DApplication& app, const DRunState& run, const std::unique_ptr<DPivaneWindow>& window,
              DAudioGraph& graph);

    /// Whether the main window ignores the user. Any thread.
    void SetBusy(bool busy);
    /// Ends the busy state in turn with the application's other messages. Any thread.
    void PostNotBusy(const std::string& source);
    /// Lets the window ask to quit again.
    void AllowClosing();
    /// The status line's text stays as it is once the program quits. Any thread.
    void PushStatus(const std::string& text);
    void PopStatus();
    void ClearStatus();
    DStringNode& StatusNode() { return mStatus.Node(); }

    /// A message box over the main window. Both wait for the answer. Any thread.
    void ShowNotice(const std::string& title, const std::string& text);
    bool AskYesOrNo(const std::string& title, const std::string& text);

    /// Stops the song and the riff, if there is a switcher. Returns once the engine has handled the stop, and every
    /// take that it stopped has ended: kept, and so counted as a change, or discarded; or once the time given has
    /// passed, for an engine whose device hangs. Any thread but the engine's.
    static constexpr int64_t kEngineWaitMicroseconds = 10'000'000;

    void StopTransports(int64_t microseconds = kEngineWaitMicroseconds);
    /// Whether a riff is recording, or a stopped take is still taking in its last round trip. Any thread.
    bool IsRecording() const;
    /// Waits until the engine has handled everything that was sent to it so far, or for the time given. Any thread.
    void WaitForEngine(int64_t microseconds = kEngineWaitMicroseconds);
    /// In frames, as the switcher counts it now. Any thread but the engine's.
    int64_t SongLength();

    /// From the application, which handles the message itself when the target has no loop. Any thread.
    void Send(DNode* target, const DMessagePtr& message);
    bool SendTo(std::string_view path, const DMessagePtr& message);
    /// Any thread.
    void SendToSelf(const DMessagePtr& message);
    /// Has the message handled again on the next tick.
    void RetryOnNextTick(const DMessagePtr& message);
    /// Sends what waits for the next tick.
    void SendRetries();
    void DropRetries() { mRetries.clear(); }

private:
    std::vector<DRiffRecorderBay*> Recorders() const;
    void WaitForStoppedTakes(int64_t deadline);

    DApplication& mApp;
    const DRunState& mRun;
    const std::unique_ptr<DPivaneWindow>& mWindow;
    DAudioGraph& mGraph;
    std::vector<DMessagePtr> mRetries;
    DStatusStack mStatus;
};

} // namespace marrowfen
