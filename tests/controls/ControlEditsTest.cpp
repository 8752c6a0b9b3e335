#include "foundation/AudioThreadRules.h"
#include "foundation/parameters/DControlFloatNode.h"
#include "foundation/parameters/DControlStringNode.h"
#include "support/controls/PanelFixture.h"
#include "support/foundation/CountAllocations.h"

#include <functional>

namespace marrowfen::test {
namespace {

constexpr DRect kKnobPixels{100, 200, 40, 40};
constexpr DRect kSwitchPixels{200, 200, 40, 40};
constexpr DRect kButtonPixels{300, 200, 60, 40};
constexpr char kStandardStrip[] = "\"StandardImageStates\":\"yes\"\n";

/// A panel whose nodes are the engine's: they hear from the controls when the audio thread's loop is driven.
class ControlEdits : public PanelFixture {
protected:
    ControlEdits()
    {
        mEngine.SetDrivenExternally(true);
        mMode.SetChoices({"a", "b", "c"});
        MakePanel({{.name = "Gain", .bounds = kKnobPixels, .visualFrames = 128, .maskRim = 5},
                   {"Mode", kSwitchPixels, 4},
                   {"Power", kButtonPixels, 3, kStandardStrip}});
        mPanel->AddKnob("Gain", "gain");
        mPanel->AddSwitchKnob("Mode", "mode");
        mPanel->AddButton("Power", "power", "on", "off", true);
        ShowPanel(mSound);
        HandOver();
    }

    /// What the audio thread's turn takes from the heap and gives back as it handles what the controls sent.
    HeapUse HandOver()
    {
        const HeapUse use = CountHeapUse([&] {
            const DAudioTurn turn;
            mEngine.ProcessMessages();
        });
        Settle();
        return use;
    }

    DLooper& mEngine = *mApp.MakeChild<DLooper>("engine");
    DNode& mSound = *mEngine.MakeChild<DNode>("sound");
    DControlFloatNode& mGain = *mSound.MakeChild<DControlFloatNode>("gain", 0.0f, 1.0f, 0.25f, "");
    DControlStringNode& mMode = *mSound.MakeChild<DControlStringNode>("mode", "b");
    DControlStringNode& mPower = *mSound.MakeChild<DControlStringNode>("power", "on");
};

// Each control built its messages on the main thread, and the audio thread, which handled them last, freed them.
TEST_F(ControlEdits, CostTheAudioThreadNothingFromTheHeap)
{
    const DPoint knob = Centre("Gain"), switchKnob = Centre("Mode");
    struct Case {
        const char* edit;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a knob set back", [&] { Click(knob, kSecondaryButton); }},
        {"a knob's drag",
         [&] {
             Press(knob);
             Move({knob.x, knob.y - 4});
             Release({knob.x, knob.y - 4});
         }},
        {"a switch knob's turn",
         [&] {
             Press(switchKnob);
             Move({switchKnob.x, switchKnob.y - 14});
             Release({switchKnob.x, switchKnob.y - 14});
         }},
        {"a button's click", [&] { Click(Centre("Power")); }},
    };
    // The first round grows the nodes' notice pools to what the views hold at once.
    for (const Case& test : cases) {
        test.make();
        HandOver();
    }
    for (const Case& test : cases) {
        test.make();
        EXPECT_EQ(HandOver(), HeapUse{}) << test.edit;
    }
    EXPECT_GT(mGain.GetValue(), 0.25f) << "the knob was set back and dragged up";
}

// A control closed before the engine handled what it sent left the last hold of that message to the audio thread.
TEST_F(ControlEdits, ClosedBeforeTheEngineHandlesWhatTheySentLeaveTheAudioThreadNothingToFree)
{
    Click(Centre("Power"));
    HandOver();
    Click(Centre("Power"));
    mWindow->RootView().RemoveView(mPanel);
    mPanel = nullptr;
    EXPECT_EQ(HandOver(), HeapUse{});
    EXPECT_EQ(mPower.GetValue(), "on") << "the engine heard both clicks";
}

} // namespace
} // namespace marrowfen::test
