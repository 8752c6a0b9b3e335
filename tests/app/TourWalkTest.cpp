// The guided tour in the whole application, followed with the mouse as its texts say.

#include "effects/vst/PluginCatalogue.h"
#include "foundation/files/DPreferences.h"
#include "screens/ScreensMessages.h"
#include "screens/tour/DJuceBubbleMessageComponent.h"
#include "screens/tour/DPivaneWalkThrough.h"
#include "support/TestEnvironment.h"
#include "support/app/StudioFixture.h"
#include "windowing/DWindow.h"

namespace marrowfen::test {
namespace {

/// The one before it lingers for a moment, and may lie over the next control.
bool IsOnlyBubbleOnScreen(const juce::Component* bubble)
{
    const juce::Desktop& desktop = juce::Desktop::getInstance();
    // The comparison fails in both directions: when another bubble can be seen, and when the
    // wanted one is still hidden.
    for (int index = 0; index < desktop.getNumComponents(); ++index)
        if (const auto* other = dynamic_cast<DJuceBubbleMessageComponent*>(desktop.getComponent(index)))
            if (other->isVisible() != (other == bubble))
                return false;
    return true;
}

class TourWalk : public StudioFixture {
protected:
    // Looked up afresh at each call, because the node goes away with the tour; the result is then
    // null, which is what the end of the test waits for.
    DPivaneWalkThrough* Tour() { return App().FindNode<DPivaneWalkThrough>("WalkThrough"); }

    DPoint Centre(const std::string& control)
    {
        const DView* view = App().FindNode<DView>(std::string(kPathMainView) + "." + control);
        return OnScreen(*view->Window(), view->WindowFrame().Center());
    }

    void Press(const juce::Button& button)
    {
        const auto centre = button.getScreenBounds().getCentre().toFloat();
        mMouse.Click({centre.x, centre.y});
    }

    void ChooseFirstFromMenu(DPoint point)
    {
        bool answered = false;
        // Set up before the click, so that it is already ticking when the menu opens.
        const DTickTimer user([&] {
            if (answered || mMouse.OpenMenuCount() == 0)
                return;
            // Set before the keys are sent, so that a tick that comes in meanwhile does not send
            // them twice.
            answered = true;
            mMouse.Key("Down Return");
        });
        mMouse.Click(point);
        EXPECT_TRUE(PumpUntil([&] { return answered; }));
    }

    // Works in two stages: a few steps, known by their key, first need something done or a dialog
    // answered, and then the step's condition decides which action completes it. A condition
    // without a branch of its own is met by a click on the target.
    void Follow(const DTourStep& step)
    {
        const std::string key = step.key;
        const std::string condition = step.condition;
        if (key == "Play")
            mMouse.Click(Centre(step.target));
        else if (key == "StopRecord")
            mMouse.Click(Centre("riffrecorder.Stop"));
        else if (key == "Hardware")
            ExpectDialog("disable Hardware Monitoring");

        if (condition == kUntilContinue)
            Press(Tour()->Bubble()->continueButton);
        else if (condition == kUntilExit)
            Press(Tour()->Bubble()->exitButton);
        else if (condition == kUntilIntensity || condition == kUntilTempo || condition == kUntilLength)
            mMouse.Drag(Centre(step.target), Centre(step.target) + DPoint{0, 20});
        else if (condition == kUntilPart || condition == kUntilDrummer || condition == kUntilAmp)
            ChooseFirstFromMenu(Centre(step.target));
        else
            mMouse.Click(Centre(step.target));
    }

    TestDisplay& mMouse = TestDisplay::Get();
};

TEST_F(TourWalk, CanBeFollowedToItsEndWithoutAPlugIn)
{
    // The setting is stored and the instance destroyed before the launch, so that the application
    // starts with an empty plug-in folder.
    DPreferences::Create();
    DPreferences::Instance()->SetUserSettings(MakeMessage(kMsgReadState, {{kPrefPluginsPath, MakeScratchFolder()}}));
    DPreferences::Destroy();
    Launch();
    PlugInGuitar();
    Command(kCmdWalkThrough);
    for (const DTourStep& step : TourSteps()) {
        // Waits for the bubble as well as the step, since a click made too early could land on the
        // previous bubble. A step that is never reached ends the test, as the ones after it could
        // not be followed either.
        ASSERT_TRUE(PumpUntil([&] { return Tour()->StepKey() == step.key && IsOnlyBubbleOnScreen(Tour()->Bubble()); }))
            << "at " << Tour()->StepKey() << ", not at " << step.key;
        Settle();
        mMouse.KeepScreenshot(std::string("tour-") + step.key);
        Follow(step);
    }
    EXPECT_TRUE(PumpUntil([&] { return !Tour(); }));
}

} // namespace
} // namespace marrowfen::test
