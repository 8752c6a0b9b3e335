#pragma once

#include "foundation/DLooper.h"
#include "foundation/DStringNode.h"
#include "windowing/DCommandId.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace marrowfen {

class DTickTimer;
class DWindow;

/// The base of the application object: a looper that the main thread drains 30 times a second. It turns the menu bar,
/// documents to open and reported errors into commands and message boxes. Construct it on the main thread.
class DApplication : public DLooper {
public:
    explicit DApplication(const std::string& name);
    ~DApplication() override;

    /// Null when there is no application object.
    static DApplication* Instance();

    /// Calls `Ready`, then runs the event loop until `Stop`.
    void Run() override;
    /// Makes `Run` return, and releases every job that waits for a dialog. The flag is ignored.
    void Stop(bool abandon = false) override;
    void Handle(const DMessagePtr& message) override;

    /// The first half of `Run`, for a caller that runs the main loop itself.
    void Launch();

    /// Sends an "open" command for each path, in order. Before the loop runs they are kept for its first tick.
    void OpenDocuments(const std::vector<std::string>& paths);
    /// False for an identifier that is not the menu bar's.
    bool HandleMenuCommand(DCommandId command);

    /// The parent of blocking dialogs; borrowed, and null until it is set. Any thread may ask.
    DWindow* GetMainWindow() const { return mMainWindow; }
    void SetMainWindow(DWindow* window) { mMainWindow = window; }

    virtual void PushStatus(const std::string& /*text*/) {}
    virtual void PopStatus() {}
    virtual void ClearStatus() {}
    virtual std::string GetProductName() const { return "DApplication"; }
    virtual std::string GetVersion() const { return "0.0.0"; }
    virtual std::string GetBuild() const { return "0"; }

    /// Each is "0" without an application object.
    static std::string ProductNameString();
    static std::string VersionString();
    static std::string BuildString();
    /// The three above, joined by underscores.
    static std::string FullVersionString();
    static std::string MakerName() { return "Marrowfen"; }

protected:
    /// Called on every tick, before the queue is drained.
    virtual void Tick() {}

    /// "Off" until the About menu item sets it to "On".
    DStringNode& AboutNode() { return mAbout; }

private:
    void OnTimer();
    void ShowReportedError(const DMessagePtr& error);
    void ShowWaitingErrors();
    void OpenPendingDocuments();
    void ShowMessageBox(const DMessage& message);

    DStringNode mAbout;
    std::atomic<DWindow*> mMainWindow{nullptr};
    std::unique_ptr<DTickTimer> mTimer;
    std::vector<std::string> mPendingDocuments;
    /// The first is being shown, or all wait for the dialog that is up.
    std::vector<DMessagePtr> mReportedErrors;
    bool mShowingError = false;
};

} // namespace marrowfen
