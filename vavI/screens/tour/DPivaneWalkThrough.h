#pragma once

#include "engine/transport/DTransportWatcher.h"
#include "foundation/DNode.h"
#include "screens/tour/TourSteps.h"

#include <functional>
#include <map>
#include <span>

namespace marrowfen {

class DJuceBubbleMessageComponent;
class DWindow;

/// 1, or not set: the tour starts with the program.
inline constexpr char kPrefShowTour[] = "ShowTutorialOnLaunch";

/// The guided tour: one speech bubble after another, each pointing at a control of the main window. A step ends with
/// Continue, or when the user does what it asks.
///
/// The application adds the tour as its child, starts it, passes its commands to HandleCommand, and destroys it on
/// kCmdEndWalkThrough. Main thread only.
class DPivaneWalkThrough : public DNode, public DTransportWatcher {
public:
    explicit DPivaneWalkThrough(DWindow& window);
    ~DPivaneWalkThrough() override;

    /// With `audioSetupOnly` the tour is one bubble, which says that there is no audio device.
    void Start(bool audioSetupOnly);
    /// Takes the bubble away. With `sendCommand` the parent then gets kCmdEndWalkThrough.
    void EndTour(bool sendCommand);
    /// For when the window has moved.
    void Reposition();
    void SendBubbleToBack();

    /// The key of the current step's text.
    std::string StepKey() const;
    /// Null while there is none.
    DJuceBubbleMessageComponent* Bubble() const { return mBubble.get(); }

    void Handle(const DMessagePtr& message) override;
    void HandleCommand(const std::string& command, const DMessagePtr& message) override;
    void TargetValueChanged(const DMessagePtr& notice) override;

    void TempoChanged(int64_t tempo) override;
    void LengthChanged(int64_t bars) override;
    void TransportStopped() override;
    void TransportPlaying() override;
    void TransportRecording() override;

private:
    void LoadLanguage(const std::string& language);
    std::string Translate(const std::string& key) const;
    void ObserveNodes();
    void ObserveDrums();

    bool Awaits(std::string_view condition) const;
    void AdvanceOn(std::string_view condition);
    void FollowInputMonitor(const std::string& value);
    void ShowNextStep();
    void GoBack();
    void Exit();
    void ChooseLanguage(size_t index);

    /// Gives the time until the bubble has gone.
    int DismissBubble(int delayMs);
    void ShowBubble(int delayMs);
    void OfferFirstStepChoices();
    std::function<void()> BubbleAction(std::function<void()> action);
    DPoint AnchorPoint() const;

    DWindow& mWindow;
    std::vector<std::string> mLanguages;
    std::string mLanguage = "english";
    std::map<std::string, std::string> mTexts;
    /// Of the riff whose drums the steps are about; empty while there is none.
    std::string mCurrentRiffPath;
    std::span<const DTourStep> mSteps;
    size_t mStep = 0;
    size_t mPreviousStep = 0;
    std::unique_ptr<DJuceBubbleMessageComponent> mBubble;
    std::vector<std::unique_ptr<DJuceBubbleMessageComponent>> mFadingBubbles;
};

} // namespace marrowfen
