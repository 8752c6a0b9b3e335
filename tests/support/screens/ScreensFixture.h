#pragma once

#include "riffs/song/DRiffSwitcher.h"
#include "screens/main/DPivaneMainView.h"
#include "screens/main/DPivaneWindow.h"
#include "support/riffs/RiffRig.h"
#include "support/windowing/MainLoopHelpers.h"

#include <gtest/gtest.h>

namespace marrowfen::test {

/// The real main window with the real skin, over a switcher and the other nodes that its panels show. Nothing stands in
/// for the application but its nodes: the commands sent to it are only noted.
///
/// Views are named by their path below the main view, as in Click("riffrecorder.Play"). Gestures go straight to the
/// window as messages, and settle before they return.
class ScreensFixture : public testing::Test {
protected:
    ScreensFixture();
    ~ScreensFixture() override;

    /// Adds a riff of one bar to the song. An ordinary riff becomes the current one.
    DRiffBay& AddRiff(const std::string& name, bool songLayers = false);
    /// Records one pass of the current riff.
    void RecordLayer();

    /// Throws if there is no such view, or node.
    template <class T = DView>
    T& View(const std::string& path) const
    {
        return dynamic_cast<T&>(Existing(*mWindow->MainView(), path));
    }
    template <class T = DNode>
    T& Node(const std::string& path) const
    {
        return dynamic_cast<T&>(Existing(*mWindow, path));
    }

    /// Runs the engine's, the application's and the window's queues until they are empty.
    void Settle();
    void Mouse(int32_t what, DPoint point, int buttons = kPrimaryButton);
    void Drag(DPoint from, DPoint to, int buttons = kPrimaryButton);
    void Click(DPoint point);
    void Click(const std::string& path) { Click(View(path).WindowFrame().Center()); }
    void Wheel(const std::string& path, int delta);

    /// The commands that the application has been sent, in order.
    std::vector<std::string> Commands() { return mRig.AppMessages().Commands(); }
    /// Lets the window paint, and keeps a picture of it if FRETGROVE_SCREENSHOTS names a folder.
    void KeepScreenshot(const std::string& name);

    TestDisplay& mUser = UseTestDisplay();
    RiffRig mRig;
    DRiffSwitcher& mSwitcher = mRig.Add<DRiffSwitcher>("rs");
    std::unique_ptr<DPivaneWindow> mWindow;

private:
    static DNode& Existing(const DNode& base, const std::string& path);
    void AddApplicationNodes();
    void AddStudioBays();
};

} // namespace marrowfen::test
