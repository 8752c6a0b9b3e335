#pragma once

#include "foundation/Geometry.h"
#include "windowing/dialogs/DDialogLayout.h"

#include <memory>

namespace marrowfen {

class DDialogRequest;
class DPlatformControl;
class DPlatformDialog;
class DWindow;

/// What the user answered. Every dialog starts out cancelled.
enum class DDialogResult { Yes = 0, Cancel = 1, No = 2, Help = 3 };

/// "OK" counts as yes, and whatever is not a button as cancel.
DDialogResult ResultOfButton(DCommandId command);

/// The base of every dialog. Its window is made from a table anew at each showing: a subclass fills the controls in
/// `Show`, notes the answer in `HandleCommand` and reads the controls back in `Close`, all on the main thread.
/// Return presses the default button. Escape presses cancel, or else no. The close box sends `kButtonCancel`.
class DGenericDialog {
public:
    explicit DGenericDialog(DDialogLayout layout);
    DGenericDialog(const DGenericDialog&) = delete;
    DGenericDialog& operator=(const DGenericDialog&) = delete;
    virtual ~DGenericDialog();

    /// Shows the dialog over `parent` and returns once it is closed. Any thread, but only the main thread may pass
    /// null. A job whose dialog cannot be shown is released with the dialog still cancelled.
    void ShowBlocking(DWindow* parent);
    /// Shows the dialog over `parent` and returns at once. Main thread only.
    void ShowSheet(DWindow* parent);
    bool IsOpen() const { return mWindow != nullptr; }

    virtual void Show();
    virtual void Close();
    /// Sees every command first. After one of the `kButton` commands the dialog closes.
    virtual void HandleCommand(DCommandId /*command*/) {}
    /// Acts as if a control had sent the command.
    void SendCommand(DCommandId command);

    // With a number that the dialog lacks, or while it is closed, setters do nothing and getters answer
    // "", -1 or false.

    /// From then on a field refuses typed returns and double quotes.
    void SetText(int number, const std::string& text);
    std::string GetText(int number) const;
    /// A check box is 0 or 1; radio buttons count from 1; pop-up and list items count from 0 (-1: none).
    void SetValue(int number, int value);
    int GetValue(int number) const;
    bool GetBoolValue(int number) const { return GetValue(number) > 0; }
    /// Of a pop-up or list. A pop-up always has an item chosen while it has any.
    void SetItems(int number, const std::vector<std::string>& items);
    std::vector<std::string> GetItems(int number) const;
    void AddMenuItem(int number, const std::string& text);
    /// `item` counts from 1.
    void RemoveMenuItem(int number, int item);
    void EnableControl(int number);
    void DisableControl(int number);
    bool IsControlEnabled(int number) const;
    void HideControl(int number);

    /// Where the dialog, a control, or the button that sends a command is in screen pixels; empty if it is not shown.
    DRect GetBounds() const;
    DRect GetControlBounds(int number) const;
    DRect GetButtonBounds(DCommandId command) const;
    const std::string& GetTitle() const { return mLayout.title; }

    /// The dialog that takes the user's input now, if any. Main thread only, as are the next three.
    static DGenericDialog* Frontmost();
    /// Whether a dialog is up that somebody waits to have answered, as one shown blocking is; a sheet that stays open
    /// beside the window is not.
    static bool IsAnyAwaited();
    /// Cancels the dialogs that are shown over a window or waiting to be.
    static void CancelDialogsOf(const DWindow& parent);
    /// Turning this on cancels every dialog, and until it is turned off no job can show another.
    /// Call it before waiting for a job's thread to end.
    static void SetShuttingDown(bool shuttingDown);

protected:
    DWindow* GetParent() const { return mParent; }

private:
    void RemoteShowDialog();
    void WaitForMainThread();
    void DisposeWindow();
    DPlatformControl* FindControl(int number) const;
    static void ShowNextWaiting();
    static void CancelDialogs(const DWindow* parent);

    DDialogLayout mLayout;
    DWindow* mParent = nullptr;
    bool mAwaited = false;
    std::unique_ptr<DPlatformDialog> mWindow;
    /// The job that waits for this dialog goes on when the last copy of this is dropped.
    std::shared_ptr<DDialogRequest> mRequest;
    /// Expires with the dialog, which its own command may destroy.
    std::shared_ptr<bool> mLifetime = std::make_shared<bool>();
};

} // namespace marrowfen
