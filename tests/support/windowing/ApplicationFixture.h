#pragma once

#include "support/windowing/MainLoopHelpers.h"
#include "windowing/DApplication.h"
#include "windowing/DWindow.h"

#include <gtest/gtest.h>

namespace marrowfen::test {

/// An application that notes what it is asked to do, and does none of it.
class RecordingApplication : public DApplication {
public:
    RecordingApplication() : DApplication("app") {}

    void Handle(const DMessagePtr& message) override;
    void HandleCommand(const std::string& command, const DMessagePtr& message) override;
    bool HandleException(const DException& exception) override;

    int Count(int32_t what) const;

    std::vector<int32_t> codes;
    /// Each followed by its path, if it has one.
    std::vector<std::string> commands;
    std::vector<std::string> errors;
};

/// A running application whose main window, of 80 by 56 units at ten pixels each, is on screen and has the keyboard.
class ApplicationFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    DPoint At(DPoint point) const { return OnScreen(*mWindow, point); }

    TestDisplay& mUser = UseTestDisplay();
    RecordingApplication mApp;
    std::unique_ptr<DWindow> mWindow;
};

} // namespace marrowfen::test
