/*
 * Runs an application with a real main window on the test display and records the message codes,
 * commands and errors that reach it. Messages still go on to the base class, whereas commands and
 * errors end here.
 */
#include "support/windowing/ApplicationFixture.h"

#include "foundation/parameters/ParameterKeys.h"

#include <algorithm>

namespace marrowfen::test {

namespace {

/// Like the real main window, it leaves closing to the application.
class MainWindow : public DWindow {
public:
    MainWindow() : DWindow("main", {200, 150, 800, 560}) {}

private:
    void Created() override { SetScale({10, 10}); }
    bool CloseRequested() override { return false; }
};

} // namespace

void RecordingApplication::Handle(const DMessagePtr& message)
{
    // The code is noted first, so it is counted even if handling the message throws.
    codes.push_back(message->What());
    DApplication::Handle(message);
}

void RecordingApplication::HandleCommand(const std::string& command, const DMessagePtr& message)
{
    // A command "open" with the path "/a" is noted as "open /a".
    commands.push_back(message->Has(kKeyPath) ? command + " " + message->StringOr(kKeyPath) : command);
}

bool RecordingApplication::HandleException(const DException& exception)
{
    errors.push_back(exception.Message());
    // True reports the error as dealt with, so tests have to look at the list to notice one.
    return true;
}

int RecordingApplication::Count(int32_t what) const
{
    return static_cast<int>(std::count(codes.begin(), codes.end(), what));
}

void ApplicationFixture::SetUp()
{
    mApp.Launch();
    mWindow = std::make_unique<MainWindow>();
    mApp.AddChild(*mWindow);
    mApp.SetMainWindow(mWindow.get());
    mWindow->SetTitle("Main");
    mWindow->Open();
    ASSERT_TRUE(PumpUntilActive(*mWindow));
}

void ApplicationFixture::TearDown()
{
    mUser.MoveMouse({0, 0});
    // The application lets go of the window before it is destroyed, so it is not left with a
    // dangling pointer.
    mApp.SetMainWindow(nullptr);
    mWindow.reset();
}

} // namespace marrowfen::test
