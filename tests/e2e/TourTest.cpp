/*
 * Follows the program's guided tour from a new user's first start to its last bubble, in real
 * windows on the X server. For each entry of TourSteps() the test waits for a bubble not seen
 * before, runs the action that Tasks() holds under the step's key, if there is one, and clicks
 * Continue where the step's condition asks for it. The bubble last found is kept in the fixture,
 * and the clicks and position checks work from it. Steps whose bubble stood beside another are
 * gathered during the waits and judged after the last step, so the walk goes on past them.
 */
#include "e2e/fixture/Studio.h"
#include "screens/tour/TourSteps.h"

#include <gtest/gtest.h>

#include <map>

// Xlib's macros are kept away from our headers.
#include <X11/Xlib.h>

namespace marrowfen::test {
namespace {

// The match is exact: a bubble of another width is not seen, and any other visible top-level
// window of this width counts as one.
constexpr int kBubbleWidth = 300;
// From the bottom right corner of a bubble, or of a dialog.
constexpr DPoint kContinueButton{-150, -34};
constexpr DPoint kExitButton{-50, -34};
constexpr DPoint kLastDialogButton{-60, -26};

/// A bubble has no title: it is known by its width. What is shown, and where, comes from one moment of the server's,
/// held still while it is read: looked at one by one, a bubble that leaves and the next that comes would both be seen.
std::vector<ScreenWindow> Bubbles()
{
    Display* const display = TestDisplay::Connection();
    std::vector<ScreenWindow> bubbles;
    // Until the ungrab the server serves no other client, the program under test included, so
    // nothing in between may wait for the program or return early.
    XGrabServer(display);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Only direct children of the root are listed, so their x and y are already screen
    // coordinates.
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        for (unsigned int child = 0; child < count; ++child) {
            XWindowAttributes window{};
            if (XGetWindowAttributes(display, children[child], &window) != 0 && window.map_state == IsViewable &&
                window.width == kBubbleWidth)
                bubbles.push_back({std::to_string(children[child]),
                                   {static_cast<float>(window.x), static_cast<float>(window.y),
                                    static_cast<float>(window.width), static_cast<float>(window.height)}});
        }
        XFree(children);
    }
    XUngrabServer(display);
    // Xlib only queues the ungrab. Without the flush the server could stay held while the caller
    // waits for its next look, and the program could not bring up the bubble that is waited for.
    XFlush(display);
    return bubbles;
}

bool Inside(const DRect& inner, const DRect& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.Right() <= outer.Right() &&
           inner.Bottom() <= outer.Bottom();
}

// Edges that merely touch do not overlap: spans 0 to 300 and 300 to 600 are apart.
bool Overlap(const DRect& one, const DRect& other)
{
    return one.x < other.Right() && other.x < one.Right() && one.y < other.Bottom() && other.y < one.Bottom();
}

class Tour : public testing::Test {
protected:
    /// The bubble of the step before may fade on its own for a moment, but never beside the new one.
    void WaitForNextBubble(const std::string& step)
    {
        mStudio.WaitFor("the bubble " + step, [&] {
            const std::vector<ScreenWindow> bubbles = Bubbles();
            // Must come before the append below, since the empty string is what marks the first
            // such sight, the only one pictured.
            if (bubbles.size() > 1 && mStepsShownBesideAnother.empty())
                mStudio.User().KeepScreenshot("tour-two-bubbles-" + step);
            // The condition runs again and again, so a step is added only if it is not already the
            // last entry. The space makes that a match of the whole key: "StopRecord" does not
            // pass for "Record".
            if (bubbles.size() > 1 && !mStepsShownBesideAnother.ends_with(" " + step))
                mStepsShownBesideAnother += " " + step;
            // The old bubble standing alone is not the next one, so each step needs a window with
            // a new id.
            if (bubbles.size() != 1 || bubbles.front().id == mBubble.id)
                return false;
            mBubble = bubbles.front();
            return true;
        });
    }

    // Offsets are negative, from the bottom right: with the corner at (700, 500), kContinueButton
    // clicks at (550, 466).
    void ClickIn(const ScreenWindow& window, DPoint fromCorner)
    {
        mStudio.User().Click(DPoint{window.bounds.Right(), window.bounds.Bottom()} + fromCorner);
    }

    void SwitchOffHardwareMonitor()
    {
        mStudio.Click("inputpanel.Hardware");
        mStudio.AnswerDialog("Fretgrove");
        mStudio.WaitForLog("INPUT MONITORING DONE");
        mStudio.WaitUntilReady();
    }

    void ChooseAmp()
    {
        EXPECT_GT(mBubble.bounds.Center().x, mStudio.OnScreen(AmpTabArrow()).x) << "the bubble points beside the tab";
        mStudio.ClickInMenu(AmpTabArrow(), 1);
    }

    /// The editor that the amp step opened is the active window.
    void ExpectTheAmpsEditorClearOf(const char* path)
    {
        const std::optional<ScreenWindow> editor = mStudio.User().ActiveWindow();
        // A failure here leaves only this helper, before the empty optional is read; the tour
        // itself goes on.
        ASSERT_TRUE(editor && editor->id != mWindow.id) << "the amp's editor is not open";
        const DRect button = FindControl(path).bounds.Offset(mStudio.OnScreen({0, 0}));
        EXPECT_FALSE(Overlap(editor->bounds, button)) << "the amp's editor covers " << path;
        EXPECT_FALSE(Overlap(editor->bounds, mBubble.bounds)) << "the amp's editor covers the bubble";
    }

    /// What the text of a step asks for, apart from Continue.
    std::map<std::string, std::function<void()>> Tasks()
    {
        const auto click = [this](const char* path) { return [this, path] { mStudio.Click(path); }; };
        const auto light = [this](const char* path) { return [this, path] { mStudio.Switch(path, true); }; };
        const auto turn = [this](const char* path) { return [this, path] { mStudio.Turn(FindControl(path), -20); }; };
        // Takes a point, so its callers look their controls up when Tasks() runs, before the first
        // step, whereas turn does so when its step comes.
        const auto choose = [this](DPoint point, int entry) {
            return [this, point, entry] { mStudio.ClickInMenu(point, entry); };
        };
        const auto command = [this](const char* path) {
            return [this, path] {
                mStudio.Click(path);
                mStudio.WaitUntilReady();
            };
        };
        return {
            {"Play", light("riffrecorder.Play")},
            {"Backups", click("riffrecorder.BackupsSelect")},
            {"Intensity", turn("drummerpanel.Intensity")},
            {"Part", choose(FindControl("drummerpanel.Part").bounds.Center(), 1)},
            {"Session", choose(FindControl("drummerpanel.Session").bounds.Center(), 0)},
            {"Tempo", turn("riffrecorder.Tempo")},
            {"Length", turn("riffrecorder.Length")},
            {"Layers", click("riffrecorder.LayerSelect")},
            {"Stop", click("riffrecorder.Stop")},
            {"Hardware", [this] { SwitchOffHardwareMonitor(); }},
            {"EffectsShow", click("inputpanel.Effects")},
            {"Amp", [this] { ChooseAmp(); }},
            {"EffectsHide", click("inputopenpanel.Effects")},
            {"Record", click("riffrecorder.Record")},
            {"StopRecord", light("riffrecorder.Stop")},
            {"Duplicate", command("rifflistview.Duplicate")},
            {"Create", command("rifflistview.create")},
            {"Finished", [this] { ClickIn(mBubble, kExitButton); }},
        };
    }

    Studio mStudio{AudioSystem::Jack, UserKind::New};
    ScreenWindow mBubble;
    ScreenWindow mWindow;
    std::string mStepsShownBesideAnother;
};

TEST_F(Tour, ANewUserCanFollowItToItsEnd)
{
    mStudio.Start();
    ClickIn(mStudio.WaitForDialog("License Agreement"), kLastDialogButton);
    mStudio.WaitForLaunch();
    mWindow = *mStudio.User().FindWindow("Fretgrove - ");

    // Needs the launched window, as some controls are looked up right here.
    const auto tasks = Tasks();
    for (const DTourStep& step : TourSteps()) {
        WaitForNextBubble(step.key);
        mStudio.User().KeepScreenshot(std::string("tour-") + step.key);
        EXPECT_TRUE(Inside(mBubble.bounds, mWindow.bounds)) << step.key << " hangs outside the window";
        // Checked before the step's task, which clicks the very button that must be uncovered.
        if (std::string_view(step.key) == "EffectsHide")
            ExpectTheAmpsEditorClearOf("inputopenpanel.Effects");
        if (const auto task = tasks.find(step.key); task != tasks.end())
            task->second();
        // The task comes first, while its bubble is still up. After any other step nothing more is
        // clicked, and the next bubble must come by itself.
        if (std::string_view(step.condition) == kUntilContinue)
            ClickIn(mBubble, kContinueButton);
    }
    mStudio.WaitFor("the last bubble to go", [] { return Bubbles().empty(); });
    EXPECT_EQ(mStepsShownBesideAnother, "") << "these steps appeared beside the bubble before them";

    // The keyboard is the window's again.
    mStudio.User().Key("space");
    // Play lights up only if the key reached the main window and not something left of the tour.
    mStudio.WaitUntilLit("riffrecorder.Play");
}

} // namespace
} // namespace marrowfen::test
