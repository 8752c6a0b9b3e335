#include "windowing/dialogs/DGenericDialog.h"

#include "foundation/DSemaphore.h"
#include "foundation/ScopeGuard.h"
#include "windowing/DWindow.h"
#include "windowing/MainLoop.h"
#include "windowing/platform/DPlatformDialog.h"

#include <algorithm>
#include <mutex>

namespace marrowfen {

/// Holds a job for as long as it exists. The job destroys its dialog once it goes on, so the main thread keeps a copy
/// of the request while it is inside any of the dialog's operations; and no way out can forget to release the job.
class DDialogRequest {
public:
    explicit DDialogRequest(std::shared_ptr<DSemaphore> finished) : mFinished(std::move(finished)) {}
    ~DDialogRequest() { mFinished->Signal(); }

private:
    const std::shared_ptr<DSemaphore> mFinished;
};

namespace {

constexpr DCommandId kClosingCommands[] = {kButtonOK, kButtonNot, kButtonNo, kButtonYes, kButtonCancel, kButtonHelp};

/// From back to front. Main thread only.
std::vector<DGenericDialog*> openDialogs;

std::mutex waitingMutex;
/// The dialogs of jobs that the main thread has not come to yet.
std::vector<DGenericDialog*> waitingDialogs;
bool refusingJobs = false;

bool IsClosing(DCommandId command)
{
    return std::find(std::begin(kClosingCommands), std::end(kClosingCommands), command) != std::end(kClosingCommands);
}

} // namespace

DDialogResult ResultOfButton(DCommandId command)
{
    if (command == kButtonYes || command == kButtonOK)
        return DDialogResult::Yes;
    if (command == kButtonNo)
        return DDialogResult::No;
    return command == kButtonHelp ? DDialogResult::Help : DDialogResult::Cancel;
}

DGenericDialog::DGenericDialog(DDialogLayout layout) : mLayout(std::move(layout)) {}

DGenericDialog::~DGenericDialog()
{
    DisposeWindow();
}

void DGenericDialog::ShowBlocking(DWindow* parent)
{
    mAwaited = true;
    if (MainLoop::IsMainThread()) {
        const ScopeGuard dispose([this] { DisposeWindow(); });
        ShowSheet(parent);
        MainLoop::RunUntil([this] { return !IsOpen(); });
        return;
    }
    if (!parent)
        throw DException("DGenericDialog::ShowBlocking is not implemented when there is no parent window.");
    mParent = parent;
    WaitForMainThread();
}

void DGenericDialog::ShowSheet(DWindow* parent)
{
    MainLoop::AssertMainThread("DGenericDialog::ShowSheet");
    if (IsOpen())
        return;
    mParent = parent;
    RemoteShowDialog();
}

void DGenericDialog::WaitForMainThread()
{
    const auto finished = std::make_shared<DSemaphore>("GenericDialogLocker");
    {
        const std::scoped_lock lock(waitingMutex);
        if (refusingJobs || !mParent->IsOpen())
            return;
        mRequest = std::make_shared<DDialogRequest>(finished);
        waitingDialogs.push_back(this);
    }
    MainLoop::Post(ShowNextWaiting);
    finished->Wait();
}

// A job's question waits while another is up to be answered, and that one's going shows it: a second over the first
// would hide what was asked first.
void DGenericDialog::ShowNextWaiting()
{
    if (IsAnyAwaited())
        return;
    std::unique_lock lock(waitingMutex);
    if (waitingDialogs.empty())
        return;
    DGenericDialog* dialog = waitingDialogs.front();
    waitingDialogs.erase(waitingDialogs.begin());
    lock.unlock();
    MainLoop::CallGuarded(dialog->mParent, [dialog] { dialog->RemoteShowDialog(); });
}

void DGenericDialog::RemoteShowDialog()
{
    const auto request = mRequest;
    ScopeGuard giveUp([this] { DGenericDialog::Close(); });
    mWindow = DPlatformDialog::Create(mLayout, [this](DCommandId command) {
        MainLoop::CallGuarded(mParent, [this, command] { SendCommand(command); });
    });
    openDialogs.push_back(this);
    Show();
    giveUp.Dismiss();
}

void DGenericDialog::Show()
{
    if (!mWindow)
        return;
    if (mParent)
        mParent->ShowArrowCursor();
    mWindow->Show(mParent);
}

void DGenericDialog::Close()
{
    const auto request = std::move(mRequest);
    DisposeWindow();
}

void DGenericDialog::DisposeWindow()
{
    if (!mWindow)
        return;
    std::erase(openDialogs, this);
    mWindow.reset();
    if (mParent)
        mParent->RestoreCursor();
    if (mAwaited)
        MainLoop::Post(ShowNextWaiting);
}

void DGenericDialog::SendCommand(DCommandId command)
{
    if (!IsOpen())
        return;
    const auto request = mRequest;
    const std::weak_ptr<bool> lifetime = mLifetime;
    const auto isToClose = [&] { return IsClosing(command) && !lifetime.expired() && IsOpen(); };

    // The user has answered, so the dialog goes even if a subclass throws.
    const ScopeGuard closeAnyway([&] {
        if (isToClose())
            DGenericDialog::Close();
    });
    HandleCommand(command);
    if (isToClose())
        Close();
}

DGenericDialog* DGenericDialog::Frontmost()
{
    MainLoop::AssertMainThread("DGenericDialog::Frontmost");
    return openDialogs.empty() ? nullptr : openDialogs.back();
}

bool DGenericDialog::IsAnyAwaited()
{
    MainLoop::AssertMainThread("DGenericDialog::IsAnyAwaited");
    return std::any_of(openDialogs.begin(), openDialogs.end(), [](const DGenericDialog* dialog) {
        return dialog->mAwaited;
    });
}

void DGenericDialog::CancelDialogsOf(const DWindow& parent)
{
    MainLoop::AssertMainThread("DGenericDialog::CancelDialogsOf");
    CancelDialogs(&parent);
}

void DGenericDialog::SetShuttingDown(bool shuttingDown)
{
    {
        const std::scoped_lock lock(waitingMutex);
        refusingJobs = shuttingDown;
    }
    if (shuttingDown)
        CancelDialogs(nullptr);
}

/// Null stands for every parent.
void DGenericDialog::CancelDialogs(const DWindow* parent)
{
    const auto isMeant = [parent](const DGenericDialog* dialog) { return !parent || dialog->mParent == parent; };

    std::vector<std::shared_ptr<DDialogRequest>> released;
    {
        const std::scoped_lock lock(waitingMutex);
        for (DGenericDialog* dialog : waitingDialogs)
            if (isMeant(dialog))
                released.push_back(std::move(dialog->mRequest));
        std::erase_if(waitingDialogs, isMeant);
    }

    for (;;) {
        const auto front = std::find_if(openDialogs.rbegin(), openDialogs.rend(), isMeant);
        if (front == openDialogs.rend())
            break;
        MainLoop::CallGuarded((*front)->mParent, [dialog = *front] { dialog->SendCommand(kButtonCancel); });
    }
}

} // namespace marrowfen
