#include "windowing/DApplication.h"

#include "foundation/ScopeGuard.h"
#include "foundation/parameters/ParameterKeys.h"
#include "windowing/MainLoop.h"
#include "windowing/WindowingMessages.h"
#include "windowing/dialogs/DMessageDialog.h"

#include <algorithm>

namespace marrowfen {

namespace {

constexpr char kUnknownIdentity[] = "0";

constexpr std::pair<DCommandId, const char*> kMenuCommands[] = {
    {kMenuHelp, kCmdHelp}, {kMenuNew, kCmdNew}, {kMenuOpen, kCmdOpen}, {kMenuSave, kCmdSave}, {kMenuSaveAs, kCmdSaveAs},
};

std::atomic<DApplication*> instance = nullptr;

} // namespace

DApplication::DApplication(const std::string& name) : DLooper(name), mAbout("about", "Off")
{
    MainLoop::Start();
    AddChild(mAbout);
    mAbout.AddObserver(this);
    instance = this;
    SetMainLooper(this);
}

DApplication::~DApplication()
{
    DApplication::Stop();
    DException::SetReporter(nullptr);
    DGenericDialog::SetShuttingDown(false);
    instance = nullptr;
}

DApplication* DApplication::Instance()
{
    return instance;
}

void DApplication::Run()
{
    const ScopeGuard stop([this] { DApplication::Stop(); });
    Launch();
    MainLoop::RunUntil([this] { return !IsDrivenExternally(); });
}

void DApplication::Launch()
{
    SetDrivenExternally(true);
    DGenericDialog::SetShuttingDown(false);
    DException::SetReporter([self = DNodeRef(this)](const std::string& title, const std::string& text) {
        MainLoop::Post([self, error = MakeMessage(kMsgShowMessage, {{kKeyTitle, title}, {kKeyContents, text}})] {
            if (auto* application = self.Get<DApplication>())
                application->ShowReportedError(error);
        });
    });

    MainLoop::CallGuarded(this, [this] { Ready(); });
    if (IsDrivenExternally())
        mTimer = std::make_unique<DTickTimer>([this] { MainLoop::CallGuarded(this, [this] { OnTimer(); }); });
}

void DApplication::Stop(bool)
{
    if (!IsRunning())
        return;
    mTimer.reset();
    DGenericDialog::SetShuttingDown(true);
    SetDrivenExternally(false);
}

void DApplication::OnTimer()
{
    ShowWaitingErrors();
    Tick();
    // First, so that the launch, which begins with a message, knows what the user wants opened.
    OpenPendingDocuments();
    ProcessMessages();
}

void DApplication::OpenDocuments(const std::vector<std::string>& paths)
{
    mPendingDocuments.insert(mPendingDocuments.end(), paths.begin(), paths.end());
    if (mTimer)
        OpenPendingDocuments();
}

void DApplication::OpenPendingDocuments()
{
    for (const std::string& path : std::exchange(mPendingDocuments, {}))
        HandleCommand(kCmdOpen, MakeMessage(kMsgCommand, {{kKeyPath, path}}));
}

bool DApplication::HandleMenuCommand(DCommandId command)
{
    if (command == kMenuAbout) {
        mAbout.SetValue("On");
        return true;
    }
    for (const auto& [id, name] : kMenuCommands)
        if (id == command) {
            HandleCommand(name, MakeMessage(kMsgCommand));
            return true;
        }
    return false;
}

void DApplication::Handle(const DMessagePtr& message)
{
    if (message->What() == kMsgShowMessage)
        ShowMessageBox(*message);
    else if (message->What() == kMsgStopApplication)
        Stop();
    else
        DLooper::Handle(message);
}

void DApplication::ShowMessageBox(const DMessage& message)
{
    const auto title = message.FindString(kKeyTitle);
    const auto contents = message.FindString(kKeyContents);
    if (title && contents)
        DMessageDialog(DMessageType::Error, *title, *contents).ShowBlocking(GetMainWindow());
}

// Errors are shown one at a time and not twice over, since a view that fails once tends to fail on every tick.
void DApplication::ShowReportedError(const DMessagePtr& error)
{
    const auto isSame = [&](const DMessagePtr& other) {
        return other->StringOr(kKeyContents) == error->StringOr(kKeyContents);
    };
    if (std::any_of(mReportedErrors.begin(), mReportedErrors.end(), isSame))
        return;
    mReportedErrors.push_back(error);
    ShowWaitingErrors();
}

// An error waits while a question is up, and the tick looks again: a box over it would hide what was asked first, as
// when a full disk's failed write is reported from its thread after the stop has asked for room.
void DApplication::ShowWaitingErrors()
{
    if (mShowingError)
        return;
    const ScopeGuard shown([this] { mShowingError = false; });
    mShowingError = true;
    while (!mReportedErrors.empty() && !DGenericDialog::IsAnyAwaited()) {
        // Without a display the standard error stream has had to do, and failing to show an error would report another.
        if (!IsRunning() || !MainLoop::HasDisplay())
            return mReportedErrors.clear();
        MainLoop::CallGuarded(this, [this] { Handle(DMessagePtr(mReportedErrors.front())); });
        mReportedErrors.erase(mReportedErrors.begin());
    }
}

std::string DApplication::ProductNameString()
{
    return Instance() ? Instance()->GetProductName() : kUnknownIdentity;
}

std::string DApplication::VersionString()
{
    return Instance() ? Instance()->GetVersion() : kUnknownIdentity;
}

std::string DApplication::BuildString()
{
    return Instance() ? Instance()->GetBuild() : kUnknownIdentity;
}

std::string DApplication::FullVersionString()
{
    return ProductNameString() + "_" + VersionString() + "_" + BuildString();
}

} // namespace marrowfen
