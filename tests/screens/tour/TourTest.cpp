/*
 * Takes the guided tour through its steps and checks which one it stands on, using clicks on its
 * bubbles and on the window's controls, commands handed to it directly and changes to a riff's
 * values. The fixture adds the tour to the application, and its helpers press a bubble's button,
 * wait for a step or skip ahead to one. A bubble can be replaced or destroyed in the middle of a
 * test, so it is mostly fetched anew through the tour.
 */
#include "foundation/files/DPreferences.h"
#include "foundation/parameters/DControlFloatNode.h"
#include "foundation/parameters/DControlStringNode.h"
#include "screens/ScreensMessages.h"
#include "screens/song/DRiffBrickView.h"
#include "screens/song/DRiffListView.h"
#include "screens/tour/DJuceBubbleMessageComponent.h"
#include "screens/tour/DPivaneWalkThrough.h"
#include "support/screens/ScreensFixture.h"
#include "windowing/dialogs/DMessageDialog.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

class Tour : public ScreensFixture {
protected:
    Tour()
    {
        DPreferences::Create();
        AddRiff("riff1");
        mRig.App().AddChild(mTour);
        EXPECT_TRUE(PumpUntilActive(*mWindow));
    }

    // Needs a bubble on show, since the pointer is null once the tour has ended; tests that wait
    // for the end ask mTour.Bubble() instead.
    DJuceBubbleMessageComponent& Bubble() const { return *mTour.Bubble(); }

    // The bubble may still be on its way, so this waits until the button shows before it reads the
    // screen position to click. A failed assertion here leaves only this helper, and the calling
    // test runs on.
    void Press(const juce::Button& button)
    {
        ASSERT_TRUE(PumpUntil([&] { return button.isShowing(); }));
        PumpTicks(3);
        const auto centre = button.getScreenBounds().getCentre().toFloat();
        mUser.Click({centre.x, centre.y});
    }

    [[nodiscard]] bool Reaches(const std::string& key)
    {
        return PumpUntil([&] {
            Settle();
            return mTour.StepKey() == key;
        });
    }

    /// Meets each step's condition the way a command does.
    void SkipTo(const std::string& key)
    {
        // One pass in the order of the steps: the step that the tour stands on gets its own
        // condition, which moves the tour to the next, until the key is reached. It can start from
        // any step but only goes forward, so a key already passed fails the assertion below.
        for (const DTourStep& step : TourSteps())
            if (mTour.StepKey() == step.key && step.key != key)
                mTour.HandleCommand(step.condition, nullptr);
        ASSERT_EQ(mTour.StepKey(), key);
    }

    DPivaneWalkThrough mTour{*mWindow};
};

TEST_F(Tour, EveryStepHasATextAndPointsAtAControl)
{
    const juce::LocalisedStrings texts(juce::File(GetResourcesFolder() + "english.walkthrough.txt"), false);
    for (const auto steps : {TourSteps(), AudioSetupSteps()}) {
        for (const DTourStep& step : steps) {
            EXPECT_TRUE(texts.getMappings().containsKey(step.key)) << step.key;
            EXPECT_NE(mWindow->MainView()->FindNode<DView>(step.target), nullptr) << step.target;
        }
    }
}

TEST_F(Tour, ExitShowsTheLastStepFirstAndBackReturns)
{
    mTour.Start(false);
    EXPECT_FALSE(Bubble().backButton.isVisible());
    KeepScreenshot("tour-welcome");
    Press(Bubble().launchCheckBox);
    EXPECT_TRUE(PumpUntil([] { return DPreferences::Instance()->GetUserSettings()->FindInt64(kPrefShowTour) == 0; }));

    Press(Bubble().continueButton);
    ASSERT_TRUE(Reaches("Play"));
    // Exit on an earlier step only jumps to the last one, and Back from there returns to the step
    // that was left. Exit on the last step ends the tour.
    Press(Bubble().exitButton);
    ASSERT_TRUE(Reaches("Finished"));
    KeepScreenshot("tour-finished");
    Press(Bubble().backButton);
    ASSERT_TRUE(Reaches("Play"));
    KeepScreenshot("tour-play");
    EXPECT_TRUE(PumpUntilActive(*mWindow));

    Press(Bubble().exitButton);
    ASSERT_TRUE(Reaches("Finished"));
    Press(Bubble().exitButton);
    ASSERT_TRUE(PumpUntil([&] { return !mTour.Bubble(); }));
    Settle();
    EXPECT_THAT(Commands(), testing::Contains(kCmdEndWalkThrough));
}

TEST_F(Tour, ChoosingALanguageShowsTheFirstStepAgainInIt)
{
    mTour.Start(false);
    const DJuceBubbleMessageComponent* first = mTour.Bubble();
    juce::ComboBox& chooser = Bubble().languageChooser;
    ASSERT_EQ(chooser.getNumItems(), 1);
    EXPECT_EQ(chooser.getItemText(0), "english");
    EXPECT_EQ(chooser.getTextWhenNothingSelected(), "Language");

    chooser.setSelectedItemIndex(0);
    // The chooser reference belongs to the first bubble and must not be used from here on; the old
    // pointer serves only for comparison.
    ASSERT_TRUE(PumpUntil([&] { return mTour.Bubble() && mTour.Bubble() != first; }));
    EXPECT_EQ(mTour.StepKey(), "Welcome");
    EXPECT_EQ(Bubble().languageChooser.getNumItems(), 1);
}

TEST_F(Tour, ADismissedBubbleMovesTheTourNoFurther)
{
    mTour.Start(false);
    const auto clickContinue = Bubble().continueButton.onClick;
    // The callback was copied, so it can still be called when its bubble has been dismissed. It
    // runs once more than there are steps, enough to pass through the whole tour if each call
    // counted, yet only the first one may: from Welcome to Play.
    for (size_t click = 0; click <= TourSteps().size(); ++click)
        clickContinue();
    PumpTicks(3);
    EXPECT_EQ(mTour.StepKey(), "Play");

    SkipTo("Finished");
    mTour.HandleCommand(kUntilExit, nullptr);
    EXPECT_EQ(mTour.StepKey(), "Finished");
}

TEST_F(Tour, TheLastBubbleIsDestroyedOnlyAfterItsExitButtonHasReturned)
{
    mTour.Start(false);
    SkipTo("Finished");
    const DJuceBubbleMessageComponent* last = mTour.Bubble();
    Bubble().exitButton.onClick();
    EXPECT_EQ(mTour.Bubble(), last) << "a button that destroys itself in its callback runs on in freed memory";
    EXPECT_TRUE(PumpUntil([&] { return !mTour.Bubble(); }));
}

TEST_F(Tour, FollowsWhatTheUserDoes)
{
    mTour.Start(false);
    SkipTo("Backups");
    Click("riffrecorder.HelpSelect");
    EXPECT_EQ(mTour.StepKey(), "Backups");
    Click("riffrecorder.BackupsSelect");
    EXPECT_EQ(mTour.StepKey(), "Intensity");

    SkipTo("Hardware");
    // Each pair is a control to click and the step expected after it. The tour can also go back:
    // the second click on inputpanel.Hardware returns from EffectsShow to Hardware, and the third
    // goes forward again.
    const std::pair<const char*, const char*> walk[] = {
        {"inputpanel.Hardware", "EffectsShow"}, {"inputpanel.Hardware", "Hardware"},
        {"inputpanel.Hardware", "EffectsShow"}, {"inputpanel.Effects", "Amp"},
        {"inputopenpanel.Hardware", "Record"},  {"riffrecorder.Record", "StopRecord"}};
    for (const auto& [control, step] : walk) {
        Click(control);
        ASSERT_EQ(mTour.StepKey(), step) << control;
    }
}

TEST_F(Tour, TheDrumStepsAreAboutTheRiffOnTheRecorder)
{
    DRiffBay& first = *mSwitcher.GetCurrentRiff();
    DRiffBay& second = AddRiff("riff2");
    const auto change = [&](DRiffBay& riff, const std::string& path) {
        if (path == "drumbay.drummer.Intensity")
            riff.FindNode<DControlFloatNode>(path)->SetValue(80.0f);
        else
            riff.FindNode<DControlStringNode>(path)->SetValue("changed");
        Settle();
    };
    mTour.Start(false);
    SkipTo("Intensity");
    // The riff added last is the one on the recorder, so a change to the first riff must not
    // count. The click on brick 0 further down swaps the two roles.
    change(first, "drumbay.drummer.Intensity");
    EXPECT_EQ(mTour.StepKey(), "Intensity");
    change(second, "drumbay.drummer.Intensity");
    ASSERT_EQ(mTour.StepKey(), "Part");

    Click(View<DRiffListView>("rifflistview.RiffList").BrickAt(0, 0)->WindowFrame().Center());
    ASSERT_EQ(mSwitcher.GetCurrentRiff(), &first);
    change(second, "drumbay.Part");
    EXPECT_EQ(mTour.StepKey(), "Part");
    change(first, "drumbay.Part");
    ASSERT_EQ(mTour.StepKey(), "Session");
    change(first, "drumbay.Drummer");
    EXPECT_EQ(mTour.StepKey(), "Drumscreen");
}

TEST_F(Tour, TheAudioSetupBubbleStepsAsideForADialog)
{
    mTour.Start(true);
    EXPECT_EQ(mTour.StepKey(), "NeedASIO");
    EXPECT_TRUE(Bubble().isVisible());
    EXPECT_FALSE(Bubble().continueButton.isVisible());

    // Set up before the dialog because ShowBlocking does not return until the dialog is closed,
    // which the Return key does here, once the bubble has been seen to hide.
    const Meanwhile user([&] {
        EXPECT_TRUE(PumpUntilDialog());
        EXPECT_TRUE(PumpUntil([&] { return !Bubble().isVisible(); }));
        mUser.Key("Return");
    });
    DMessageDialog(DMessageType::Information, "Note", "Something to read.").ShowBlocking(mWindow.get());
    // Press waits for the button to show, so this also checks that the bubble comes back after the
    // dialog. Exit ends this tour at once, without a last step.
    Press(Bubble().exitButton);
    EXPECT_TRUE(PumpUntil([&] { return !mTour.Bubble(); }));
}

} // namespace
} // namespace marrowfen::test
