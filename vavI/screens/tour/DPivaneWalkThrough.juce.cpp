/*
 * Runs the guided tour as a walk along a fixed array of steps, with mStep as the position. Node
 * notices, transport callbacks, commands and the bubble's buttons lead to ShowNextStep, GoBack or
 * Exit, which retire the present bubble, move mStep and have ShowBubble build the next one; Exit
 * on the last step ends the tour instead. An event from outside counts only if it fits the
 * condition of the current step. A bubble exists only while mStep lies inside the array, and
 * mFadingBubbles owns the retired ones while they fade.
 */
#include "screens/tour/DPivaneWalkThrough.h"

#include "engine/transport/DTransportNode.h"
#include "foundation/DAliasNode.h"
#include "foundation/files/DPath.h"
#include "foundation/files/DPreferences.h"
#include "foundation/files/FileHelpers.h"
#include "foundation/files/PathNames.h"
#include "network/ServiceAddresses.h"
#include "riffs/song/SongMessages.h"
#include "screens/ScreensMessages.h"
#include "screens/tour/DJuceBubbleMessageComponent.h"
#include "windowing/DWindow.h"
#include "windowing/WebPages.h"
#include "windowing/graphics/DGraphicsContext.h"
#include "windowing/platform/DLookAndFeel.juce.h"
#include "windowing/platform/Desktop.juce.h"

#include <algorithm>

namespace marrowfen {

namespace {

constexpr char kLanguageFiles[] = "*.walkthrough.txt";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr int kAudioSetupTopic = 3;
constexpr float kTextHeight = 16.0f;

/// Time to see what the last step has done.
constexpr int kPauseMs = 1000;

// The node's value names the selected tab, and steps that wait for a tab use that name directly as
// their condition.
constexpr char kPathSelectedView[] = ".app.Fretgrove.winvu.pivanemainview.riffrecorder.LayerView.SelectedView";

/// Any change of the node meets the condition. These belong to the drum machine of the riff that the recorder shows.
constexpr std::pair<const char*, const char*> kDrumConditions[] = {
    {".drumbay.Drummer", kUntilDrummer},
    {".drumbay.Part", kUntilPart},
    {".drumbay.drummer.Intensity", kUntilIntensity},
};

/// Any change of the node meets the condition.
constexpr std::pair<const char*, const char*> kChangeConditions[] = {
    {kPathMonitorEffectEdit, kUntilEffectsShown},
    {kPathMonitorEffectEdit, kUntilEffectsHidden},
    {kPathAmpPlugin, kUntilAmp},
};

juce::Point<int> ToPixel(DPoint point)
{
    return juce::Point(point.x, point.y).roundToInt();
}

void OpenAudioSetupHelp()
{
    // The web page is preferred; when there is no address for it, the help file "topic3" opens
    // instead.
    const std::string webPage = HelpTopicUrl(kAudioSetupTopic);
    OpenURLInBrowser(webPage.empty() ? HelpFileURL("topic" + std::to_string(kAudioSetupTopic)) : webPage);
}

} // namespace

DPivaneWalkThrough::DPivaneWalkThrough(DWindow& window) : DNode("WalkThrough", "WalkThrough"), mWindow(window) {}

// Defined here because the header only declares the bubble class, and destroying the unique_ptrs
// needs the complete type.
DPivaneWalkThrough::~DPivaneWalkThrough() = default;

void DPivaneWalkThrough::Start(bool audioSetupOnly)
{
    // Texts and steps are set up once, and a restart reuses them. Without a parent the steps stay
    // empty, so ShowBubble returns without making a bubble.
    if (mSteps.empty() && Parent()) {
        LoadLanguage(mLanguage);
        mSteps = audioSetupOnly ? AudioSetupSteps() : TourSteps();
    }
    mBubble.reset();
    mStep = mPreviousStep = 0;
    ShowBubble(0);
}

void DPivaneWalkThrough::EndTour(bool sendCommand)
{
    // Without a bubble there is no tour to end, so a second call sends no second command.
    if (!mBubble)
        return;
    mBubble.reset();
    mFadingBubbles.clear();
    mStep = 0;
    // Comes last, as the parent destroys the tour on this command.
    if (sendCommand)
        SendMessage(Parent(), MakeCommand(kCmdEndWalkThrough));
}

std::string DPivaneWalkThrough::StepKey() const
{
    return mStep < mSteps.size() ? mSteps[mStep].key : "";
}

// Texts

void DPivaneWalkThrough::LoadLanguage(const std::string& language)
{
    std::vector<std::string> paths;
    DPath::Glob(GetResourcesFolder() + kLanguageFiles, paths);

    // Collected apart from mLanguages because the argument may be an element of that list, as it
    // is when ChooseLanguage calls. Replacing the list before the last use of the argument would
    // leave the reference dangling.
    std::vector<std::string> languages;
    for (const std::string& path : paths) {
        const std::string fileName = FileNameOf(path);
        // "english.walkthrough.txt" gives "english".
        languages.push_back(fileName.substr(0, fileName.find('.')));
        std::string text;
        // Every file is listed, but only the wanted one is read. If that fails, the former texts
        // and mLanguage stay as they were.
        if (languages.back() != language || !ReadTextFile(path, text))
            continue;
        // Left in, the mark would become part of the first line that JUCE parses.
        if (text.starts_with(kByteOrderMark))
            text.erase(0, kByteOrderMark.size());

        const juce::LocalisedStrings table(ToJuce(text), /*ignoreCaseOfKeys=*/false);
        mTexts.clear();
        for (const juce::String& key : table.getMappings().getAllKeys())
            mTexts[key.toStdString()] = table.translate(key).toStdString();
        mLanguage = language;
    }
    mLanguages = std::move(languages);
}

std::string DPivaneWalkThrough::Translate(const std::string& key) const
{
    // A key without a text is shown as it is, so a missing language file still gives readable
    // bubbles.
    const auto found = mTexts.find(key);
    return found == mTexts.end() ? key : found->second;
}

void DPivaneWalkThrough::ChooseLanguage(size_t index)
{
    if (index >= mLanguages.size())
        return;
    LoadLanguage(mLanguages[index]);
    mBubble->returnKeyboard();
    ShowBubble(0);
}

// What ends a step

// Done at every step, since a new song or drum session replaces the nodes.
void DPivaneWalkThrough::ObserveNodes()
{
    // Watch is called only when the transport differs from the one already watched.
    if (auto* transport = FindNode<DTransportNode>(kPathLoopTransport); transport != GetTransport())
        Watch(this, transport);
    const auto observe = [this](const std::string& path) {
        if (DNode* node = FindNode(path))
            node->AddObserver(this);
    };
    observe(kPathSelectedView);
    observe(kPathInputMonitor);
    observe(kPathCurrentRiffAlias);
    for (const auto& [path, condition] : kChangeConditions)
        observe(path);
    ObserveDrums();
}

void DPivaneWalkThrough::ObserveDrums()
{
    // Runs at every step and whenever the alias changes, so that mCurrentRiffPath follows the riff
    // on show. While the path is empty, no drum condition can be met.
    const auto* alias = FindNode<DAliasNode>(kPathCurrentRiffAlias);
    const DNode* riff = alias ? alias->GetTarget() : nullptr;
    mCurrentRiffPath = riff ? riff->Path() : "";
    if (!riff)
        return;
    for (const auto& [path, condition] : kDrumConditions)
        if (DNode* node = FindNode(mCurrentRiffPath + path))
            node->AddObserver(this);
}

void DPivaneWalkThrough::Handle(const DMessagePtr& message)
{
    if (message->What() != kMsgDisabled)
        DNode::Handle(message);
}

void DPivaneWalkThrough::HandleCommand(const std::string& command, const DMessagePtr&)
{
    // Commands are compared with the condition as they come, which is how the steps with
    // kCmdCopyRiff and kCmdNewRiff end.
    AdvanceOn(command);
}

void DPivaneWalkThrough::TargetValueChanged(const DMessagePtr& notice)
{
    // Each branch returns once it has taken the notice, so one notice moves the tour by one call
    // at most. The effect editor's node serves two conditions, and the awaited one decides which
    // is meant.
    if (const auto tab = notice->FindString(kPathSelectedView))
        return AdvanceOn(*tab);
    if (const auto monitor = notice->FindString(kPathInputMonitor))
        return FollowInputMonitor(*monitor);
    if (notice->Has(kPathCurrentRiffAlias))
        return ObserveDrums();
    // A riff that was current before is still observed, but no longer counts.
    for (const auto& [path, condition] : kDrumConditions)
        if (!mCurrentRiffPath.empty() && notice->Has(mCurrentRiffPath + path) && Awaits(condition))
            return ShowNextStep();
    for (const auto& [path, condition] : kChangeConditions)
        if (notice->Has(path) && Awaits(condition))
            return ShowNextStep();
    HandleTransportMessage(notice);
}

// The live effects are heard only through the input monitor, so their steps make no sense once it is off.
void DPivaneWalkThrough::FollowInputMonitor(const std::string& value)
{
    if (value == "on")
        return AdvanceOn(kUntilInputMonitor);
    if (value != "off")
        return;

    // With the monitor off, the step that asks for the effects returns to the one before it. From
    // "Amp", at index 14, the increment gives 15 and ShowNextStep makes it 16, so "EffectsHide" is
    // passed over and "Record" follows.
    if (Awaits(kUntilEffectsShown)) {
        GoBack();
    } else if (Awaits(kUntilAmp)) {
        ++mStep;
        ShowNextStep();
    } else {
        AdvanceOn(kUntilEffectsHidden);
    }
}

void DPivaneWalkThrough::TempoChanged(int64_t)
{
    AdvanceOn(kUntilTempo);
}

void DPivaneWalkThrough::LengthChanged(int64_t)
{
    AdvanceOn(kUntilLength);
}

void DPivaneWalkThrough::TransportStopped()
{
    AdvanceOn(kUntilStopped);
}

void DPivaneWalkThrough::TransportPlaying()
{
    AdvanceOn(kUntilPlaying);
}

void DPivaneWalkThrough::TransportRecording()
{
    AdvanceOn(kUntilRecording);
}

bool DPivaneWalkThrough::Awaits(std::string_view condition) const
{
    // The test for a bubble also guards the index, since a bubble implies that mStep is in range.
    // The new bubble exists before it appears, so an event during the pause already counts for the
    // new step.
    return mBubble && condition == mSteps[mStep].condition;
}

void DPivaneWalkThrough::AdvanceOn(std::string_view condition)
{
    if (Awaits(condition))
        ShowNextStep();
}

// From step to step

void DPivaneWalkThrough::ShowNextStep()
{
    // The last step has no successor, so its bubble stays up.
    if (mStep + 1 >= mSteps.size())
        return;
    const int gone = DismissBubble(kPauseMs);
    mPreviousStep = mStep++;
    ShowBubble(gone);
}

void DPivaneWalkThrough::GoBack()
{
    const int gone = DismissBubble(0);
    // After Exit has jumped from step 5 to the last one, this returns to 5, and going back again
    // leads to 4. At step 0 it stays at 0.
    mStep = mPreviousStep;
    mPreviousStep = mStep > 0 ? mStep - 1 : 0;
    ShowBubble(gone);
}

// The last step says where to find the tour again, so nobody leaves without seeing it.
void DPivaneWalkThrough::Exit()
{
    const size_t lastStep = mSteps.size() - 1;
    if (mStep == lastStep)
        return EndTour(/*sendCommand=*/true);
    const int gone = DismissBubble(0);
    mPreviousStep = std::exchange(mStep, lastStep);
    ShowBubble(gone);
}

// The bubble

// The next bubble waits until this one has faded, since two side by side would leave the user to guess which is meant.
int DPivaneWalkThrough::DismissBubble(int delayMs)
{
    // Faded bubbles are freed here, at the next dismissal, or by EndTour.
    std::erase_if(mFadingBubbles, [](const auto& bubble) { return bubble->hasFadedOut(); });
    mBubble->setExpiry(delayMs);
    // Leaves mBubble null until ShowBubble fills it. Clicks on the retired bubble then fail the
    // comparison in BubbleAction.
    mFadingBubbles.push_back(std::move(mBubble));
    return delayMs + DJuceBubbleMessageComponent::kLeavingMs;
}

void DPivaneWalkThrough::ShowBubble(int delayMs)
{
    if (mStep >= mSteps.size())
        return;
    ObserveNodes();

    const DTourStep& step = mSteps[mStep];
    // Assigning destroys a bubble that is still in place at once, without a fade, as after a
    // change of language. Step 1, "Play", gets Back, Continue and audio help; step 2, "Backups",
    // waits for its tab and gets only Back of these.
    mBubble = std::make_unique<DJuceBubbleMessageComponent>(
        mWindow, DJuceBubbleMessageComponent::Controls{.back = mStep > 0,
                                                       .proceed = std::string_view(step.condition) == kUntilContinue,
                                                       .audioHelp = step.offersAudioHelp,
                                                       .firstStep = mStep == 0});
    mBubble->backButton.onClick = BubbleAction([this] { GoBack(); });
    mBubble->continueButton.onClick = BubbleAction([this] { ShowNextStep(); });
    mBubble->exitButton.onClick = BubbleAction([this] { Exit(); });
    // Needs no BubbleAction, since opening help leaves the bubble alone.
    mBubble->audioHelpButton.onClick = OpenAudioSetupHelp;
    // The last step may have uncovered this one's target, and a tab has no place until it has been drawn.
    mBubble->onAppearing = [this] { Reposition(); };
    // The bubble itself moves into mFadingBubbles later, so it must leave itself out of the
    // search.
    mBubble->isAnotherShowing = [this, self = mBubble.get()] {
        return std::ranges::any_of(
            mFadingBubbles, [self](const auto& bubble) { return bubble.get() != self && !bubble->hasFadedOut(); });
    };
    if (mStep == 0)
        OfferFirstStepChoices();

    juce::Font font = DLookAndFeel::TextFont().withHeight(kTextHeight);
    // The name comes from the language file's name, so renaming that file would lose this
    // typeface.
    if (mLanguage == "japanese")
        font.setTypefaceName("Osaka");
    mBubble->setPlacement(step.placement);
    mBubble->showAt(ToPixel(AnchorPoint()), ToJuce(Translate(step.key)), font, delayMs);
}

// An action may destroy the bubble, so it runs after the bubble's own callback has returned; and only if no other
// has moved the tour on meanwhile.
std::function<void()> DPivaneWalkThrough::BubbleAction(std::function<void()> action)
{
    // The pointer is taken now, so mBubble must already hold the bubble that gets this callback.
    return [this, bubble = mBubble.get(), action = std::move(action)] {
        PostUnlessGone(*bubble, [this, bubble, action] {
            if (bubble == mBubble.get())
                action();
        });
    };
}

void DPivaneWalkThrough::OfferFirstStepChoices()
{
    juce::ComboBox& chooser = mBubble->languageChooser;
    // JUCE keeps item id 0 for "nothing selected", so ids start at 1. Item indexes match those of
    // mLanguages. With nothing selected the index is -1, which the cast turns into a huge number
    // that ChooseLanguage rejects.
    for (const std::string& language : mLanguages)
        chooser.addItem(ToJuce(language), chooser.getNumItems() + 1);
    chooser.setTextWhenNothingSelected(ToJuce(Translate("Language")));
    chooser.onChange =
        BubbleAction([this, &chooser] { ChooseLanguage(static_cast<size_t>(chooser.getSelectedItemIndex())); });

    juce::ToggleButton& box = mBubble->launchCheckBox;
    box.setButtonText("Show Tutorial On Launch");
    // Only 1 ticks the box, and the default of 1 ticks it while the preference is not set.
    box.setToggleState(DPreferences::Instance()->GetUserSettings()->Int64Or(kPrefShowTour, 1) == 1,
                       juce::dontSendNotification);
    box.onClick = [&box] {
        DPreferences::Instance()->SetUserSettings(MakeMessage(kMsgReadState, {{kPrefShowTour, box.getToggleState()}}));
    };
}

void DPivaneWalkThrough::Reposition()
{
    if (mBubble)
        mBubble->pointAt(ToPixel(AnchorPoint()));
}

void DPivaneWalkThrough::SendBubbleToBack()
{
    // Only a bubble inside another component is moved; one with a desktop window of its own keeps
    // its place.
    if (mBubble && !mBubble->isOnDesktop())
        mBubble->toBack();
}

DPoint DPivaneWalkThrough::AnchorPoint() const
{
    const DTourStep& step = mSteps[mStep];
    const DView* mainView = FindNode<DView>(kPathMainView);
    const DView* target = mainView ? mainView->FindNode<DView>(step.target) : nullptr;
    // A target that is missing or in no window is replaced by the whole window, and the switch
    // below then takes its centre whatever the step's placement.
    if (!target || !target->Window())
        target = &mWindow.RootView();

    // Scaling to device coordinates comes first; the window's screen position is added unscaled.
    const DRect area =
        mWindow.GetGraphicsContext()->ToDeviceRect(target->WindowFrame()).Offset(mWindow.GetScreenPosition());
    const DPoint centre = area.Center();
    // For an area from (100, 200) to (140, 220), Above gives (120, 200), Below (120, 220), Left
    // (100, 210) and Right (140, 210).
    switch (target == &mWindow.RootView() ? BubbleSide::Centred : step.placement) {
    case BubbleSide::Above:
        return {centre.x, area.y};
    case BubbleSide::Below:
        return {centre.x, area.Bottom()};
    case BubbleSide::Left:
        return {area.x, centre.y};
    case BubbleSide::Right:
        return {area.Right(), centre.y};
    case BubbleSide::Centred:
        break;
    }
    return centre;
}

} // namespace marrowfen
