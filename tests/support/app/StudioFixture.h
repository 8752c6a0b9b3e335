#pragma once

#include "app/DPivaneApp.h"
#include "support/windowing/MainLoopHelpers.h"
#include "windowing/MainLoop.h"

#include <gtest/gtest.h>

#include <deque>

namespace marrowfen::test {

/// Stores the preferences of somebody who has used the program before: no agreement to sign, and no tour.
void BecomeReturningUser();

/// The whole application in this process, without an audio device, and a user who answers its dialogs from a script.
///
///     Launch();
///     RecordTake();
///     ExpectFileDialog("Save Song", path);
///     Command("savesong");
///
/// A dialog that is not in the script fails the test, and is cancelled.
class StudioFixture : public testing::Test {
protected:
    StudioFixture();
    void TearDown() override;

    /// Returns when the launch has ended.
    void Launch(const std::string& songFile = {});
    /// Sends a command, and waits until the script is used up and the application takes input again.
    void Command(const std::string& command, std::initializer_list<DMessageEntry> items = {});
    void Settle();
    /// Ends the application without its teardown, which leaves the work folder as a crash would.
    void Abandon() { mApp.reset(); }

    /// `text` is a part of the dialog's title, or of a message box's contents. `fillIn` comes before the button.
    void ExpectDialog(const std::string& text, DCommandId button = kButtonYes,
                      std::function<void(DGenericDialog&)> fillIn = {});
    /// An empty path cancels.
    void ExpectFileDialog(const std::string& title, const std::string& path);

    /// Gives the silent driver an input, without which Record is refused.
    void PlugInGuitar();
    /// Starts recording into the current riff, which is made short, and returns when it has one more layer.
    void RecordOnePass();
    /// The same, and stops.
    void RecordTake();

    DPivaneApp& App() { return *mApp; }
    DRiffSwitcher& Switcher() { return *mApp->Graph().switcher; }
    DRiffBay& CurrentRiff();
    std::string Title() const;

private:
    struct Answer {
        std::string text;
        DCommandId button;
        std::function<void(DGenericDialog&)> fillIn;
    };

    void AnswerDialog();
    bool IsAtRest() const;

    std::unique_ptr<DPivaneApp> mApp;
    std::deque<Answer> mScript;
    std::unique_ptr<DTickTimer> mUser;
};

} // namespace marrowfen::test
