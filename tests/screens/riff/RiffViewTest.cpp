/*
 * Tests how the riff view stacks layer panels, keeps their order in step with the riff's table,
 * and opens one effect editor below a panel. The fixture records a real take and copies it, then
 * plays the user with clicks, drags and ticks. In the riff's table the index is a layer number and
 * the value its position, while Order() lists layer numbers from top to bottom. Most changes reach
 * the view through messages, so the tests settle the window before they look. A derived fixture
 * adds a connected session, for layers that arrive during a sync.
 */
#include "collaboration/CollaborationMessages.h"
#include "controls/DPanelControl.h"
#include "controls/selectors/DSelectorButton.h"
#include "controls/selectors/DSelectorPanelView.h"
#include "controls/selectors/DSelectorView.h"
#include "riffs/DCollaboration.h"
#include "screens/ScreensMessages.h"
#include "screens/riff/DRiffLayerPanelView.h"
#include "screens/riff/DRiffView.h"
#include "screens/riff/DWaveformView.h"
#include "support/screens/ScreensFixture.h"
#include "windowing/dialogs/DGenericDialog.h"

#include <gmock/gmock.h>

#include <cmath>

namespace marrowfen::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

/// Four plucked notes.
StereoSignal Plucks(size_t frames)
{
    std::vector<float> samples = StereoSignal::Sine(frames, 220).left;
    // The exponent's factor i * 4 % frames runs from 0 to frames four times. Each quarter thus
    // starts at full level, exp(0) = 1, and fades to about exp(-4) = 0.018.
    for (size_t i = 0; i < frames; ++i)
        samples[i] *= std::exp(-4.0f * static_cast<float>(i * 4 % frames) / static_cast<float>(frames));
    return StereoSignal::Mono(samples);
}

class RiffView : public ScreensFixture {
protected:
    // Kept apart from FinishTake() so that a test can look at the panel while the layer is still
    // recording.
    void BeginTake()
    {
        mRig.SetInput(Plucks(mFrames), true);
        Click("riffrecorder.Record");
    }
    void FinishTake()
    {
        // One whole riff length has to be rendered before the stop; a take stopped without it is
        // discarded.
        mRig.Render(mFrames);
        Click("riffrecorder.Stop");
    }
    /// One take, and copies of it.
    void MakeLayers(int count)
    {
        BeginTake();
        FinishTake();
        // Starts at 1 because the recorded take is already the first of the layers asked for.
        for (int copy = 1; copy < count; ++copy)
            mRiff.StampLayerCreator(0, kLocalOrigin, {});
        Settle();
        // A failing ASSERT leaves just this helper, and the calling test runs on.
        ASSERT_EQ(std::ssize(mView.Order()), count);
    }

    DRiffLayerPanelView& Panel(int number) const
    {
        DRiffLayerPanelView* panel = mView.PanelOf(mRiff.GetLayer(number));
        // Throwing ends the test with a message, where a null reference would be undefined
        // behaviour.
        if (!panel)
            throw std::runtime_error("The layer has no panel");
        return *panel;
    }
    void Press(int number, const std::string& control)
    {
        Click(Panel(number).FindControl(control)->WindowFrame().Center());
    }
    /// A bare spot at the panel's left, a share of its height down.
    DPoint Grip(int number, float share = 0.5f) const
    {
        const DRect frame = Panel(number).WindowFrame();
        return {frame.x + 1, frame.y + share * frame.height};
    }
    // The press alone is not yet a drag; the small move after it starts one. The button stays down
    // until DropAt().
    void PickUp(int number)
    {
        Mouse(kMsgMouseDown, Grip(number));
        Mouse(kMsgMouseMoved, Grip(number) + DPoint{0.2f, 0});
    }
    void DropAt(DPoint point)
    {
        Mouse(kMsgMouseMoved, point);
        Mouse(kMsgMouseUp, point);
    }
    void Tick(int count)
    {
        while (count-- > 0)
            mWindow->Handle(MakeMessage(kMsgTick));
        Settle();
    }
    // Fills a short list up to the riff's full table length, so that tests can write down just the
    // layers they use.
    static std::vector<int32_t> Table(std::vector<int32_t> positions)
    {
        positions.resize(kLayersPerRiff, DRiffBay::kNoPosition);
        return positions;
    }

    // The order of these fields matters, as members are initialised in declaration order: the riff
    // must exist before its length is read and before its view is looked up by name.
    DRiffBay& mRiff = AddRiff("riff1");
    const size_t mFrames = mRiff.GetTransport()->LengthInSamples();
    DView& mScreen = View("riffrecorder.LayerView");
    DRiffView& mView = View<DRiffView>("riffrecorder.LayerView.riff1View");
    DSelectorView& mEditor = View<DSelectorView>("riffrecorder.LayerView.riff1View.EffectView");
};

TEST_F(RiffView, ATakeIsGuardedWhileItRecordsAndADiscardedOneLeavesItsStripUsable)
{
    BeginTake();
    EXPECT_EQ(Panel(0).MessageText(), "recording");
    KeepScreenshot("riff-recording");
    // Delete must send no command while the layer is still recording.
    Press(0, "Delete");
    EXPECT_THAT(Commands(), testing::Not(testing::Contains(kCmdDeleteLayer)));

    // Stopped without rendering a take's worth of audio, so the layer is dropped and its strip
    // must be free for the next one.
    Click("riffrecorder.Stop");
    ASSERT_THAT(mView.Order(), IsEmpty());
    for (const char* name : {"mute", "solo", "fxedit"})
        EXPECT_FALSE(mRiff.GetLayer(0)->FindNode<DControlNode>(name)->IsDisabled()) << name;

    MakeLayers(1);
    const int number = mView.Order().front();
    EXPECT_EQ(Panel(number).MessageText(), "");
    Press(number, "Mute");
    EXPECT_TRUE(mRiff.GetLayer(number)->IsMuted());
    Press(number, "Delete");
    EXPECT_EQ(mRig.AppMessages().Last(kMsgCommand)->GetNode(kKeyTarget), mRiff.GetLayer(number));
}

TEST_F(RiffView, ALayerMessageReachesTheStatusLineAndGoesAfterASecond)
{
    MakeLayers(1);
    mRiff.SetTitle("Verse");
    mRiff.LayerMessage(0, "ann", "!", kLocalOrigin);
    mRiff.LayerMessage(0, "ann", "uploading", kLocalOrigin);
    Settle();
    EXPECT_EQ(mRig.AppMessages().Last(kMsgPushStatus)->StringOr(kKeyStatus), "Verse: uploading");
    // The text survives 33 ticks and is gone after the 34th.
    Tick(33);
    EXPECT_EQ(Panel(0).MessageText(), "uploading");
    Tick(1);
    EXPECT_EQ(Panel(0).MessageText(), "");
}

TEST_F(RiffView, DraggingAPanelReordersTheStackAndTheRiffsTable)
{
    MakeLayers(4);
    // Each drop starts from the order that the one before it left. A share below 0.5 inserts above
    // the panel, a larger one below it: 0 dropped at 0.4 of panel 1 stays first, at 0.6 it goes
    // second. A share of 1.5 on the last panel lies below the stack and puts the layer at the end.
    const struct {
        int dragged, onto;
        float share;
        std::vector<int> order;
    } drops[] = {
        {0, 1, 0.4f, {0, 1, 2, 3}}, {0, 1, 0.6f, {1, 0, 2, 3}},  {3, 1, 0.45f, {3, 1, 0, 2}},
        {1, 2, 1.5f, {3, 0, 2, 1}}, {2, 3, -1.5f, {3, 0, 2, 1}}, // The last one is above the stack.
    };
    for (const auto& drop : drops) {
        PickUp(drop.dragged);
        ASSERT_TRUE(mWindow->IsDragging());
        DropAt(Grip(drop.onto, drop.share));
        EXPECT_EQ(mView.Order(), drop.order) << drop.dragged << " onto " << drop.onto;
    }
    // The order 3, 0, 2, 1 read the other way round: layer 0 is at position 1, layer 1 at 3, layer
    // 2 at 2 and layer 3 at 0.
    EXPECT_EQ(mRiff.GetLayerIndexes(), Table({1, 3, 2, 0}));
    EXPECT_FLOAT_EQ(Panel(0).Frame().y, Panel(3).Frame().Bottom());

    PickUp(0);
    Mouse(kMsgMouseMoved, Grip(1, 0.3f) + DPoint{20, 0});
    KeepScreenshot("riff-dragging");
    // The layer goes while its panel is being dragged. The drop that follows must neither bring it
    // back nor disturb the others.
    mRiff.DeleteLayer(0, kLocalOrigin, false);
    DropAt(Grip(1, 0.9f));
    EXPECT_THAT(mView.Order(), ElementsAre(3, 2, 1));
}

TEST_F(RiffView, ALongStackShowsItsNewestLayerAndScrollsUnderADraggedPanel)
{
    MakeLayers(12);
    EXPECT_NEAR(Panel(11).WindowFrame().Bottom(), mScreen.WindowFrame().Bottom(), 0.01);
    KeepScreenshot("riff-long");

    PickUp(11);
    const DPoint topEdge = mScreen.WindowFrame().Origin() + DPoint{1, 0.1f};
    Mouse(kMsgMouseMoved, topEdge);
    // The pointer rests at the top edge, so the scrolling has to come from the ticks and not from
    // further mouse moves.
    Tick(15);
    EXPECT_EQ(mScreen.Bounds().y, 0);
    DropAt(topEdge);
    EXPECT_EQ(mView.Order().front(), 11);
}

TEST_F(RiffView, AnyTableGivesAnOrderAndOneThatDoesNotFitIsRewritten)
{
    MakeLayers(4);
    mRiff.DeleteLayer(1, kLocalOrigin, false);
    Settle();
    // The table for layers in numerical order: 0, 2 and 3 take positions 0, 1 and 2, and the
    // deleted layer 1 has -1.
    const std::vector<int32_t> fallback{0, -1, 1, 2};
    // Positions need not be dense or unique. With 5, 700 and INT32_MAX the layers sort as 3, 2, 0
    // and the table is kept. When layers 0 and 3 share position 1, the higher number comes first.
    // A list of 500 entries, or one that covers layer 0 alone, is replaced by the fallback.
    const struct {
        std::vector<int32_t> given, kept;
        std::vector<int> order;
    } cases[] = {
        {{INT32_MAX, -1, 700, 5}, {INT32_MAX, -1, 700, 5}, {3, 2, 0}},
        {std::vector<int32_t>(500, 3), fallback, {0, 2, 3}},
        {{1, -1, 0, 1}, {1, -1, 0, 1}, {2, 3, 0}},
        {{1}, fallback, {0, 2, 3}},
    };
    for (const auto& each : cases) {
        mRiff.SetLayerIndexes(each.given, false);
        Settle();
        EXPECT_EQ(mView.Order(), each.order);
        EXPECT_EQ(mRiff.GetLayerIndexes(), Table(each.kept));
    }
}

TEST_F(RiffView, ATableThatArrivesBeforeItsLayersKeepsItsOrder)
{
    MakeLayers(1);
    // Layers 1 and 2 do not exist yet. Their entries must outlive the layout with a single panel,
    // or the copies made below would lose their places.
    mRiff.SetLayerIndexes(Table({2, 0, 1}), false);
    for (int copy = 0; copy < 2; ++copy) {
        // Lets the view work on the incomplete stack before each copy, instead of seeing all the
        // layers at once.
        mWindow->ProcessMessages();
        mRiff.StampLayerCreator(0, kLocalOrigin, {});
    }
    Settle();
    EXPECT_THAT(mView.Order(), ElementsAre(1, 2, 0));
    EXPECT_EQ(mRiff.GetLayerIndexes(), Table({2, 0, 1}));
}

// While a song opens, each riff is current in turn; its loaded layers get panels once the window is free, and a
// hidden riff's once it shows, in the order of the table that came with them.
TEST_F(RiffView, PanelsOfLoadedLayersWaitForAFreeWindowOrTheirRiffToShowAndKeepTheSavedOrder)
{
    DRiffBay& second = AddRiff("riff2");
    auto& view = View<DRiffView>("riffrecorder.LayerView.riff2View");
    const auto load = [&](int number) {
        view.Handle(MakeMessage(kMsgLayerRecorded,
                                {{kKeyLoading, 1}, {kKeyRiff, &second}, {kKeyRiffLayer, second.GetLayer(number)}}));
    };

    // While the window is busy the layers are announced and the table is set, but a tick must not
    // build panels.
    mWindow->SetBusy(true);
    for (int number = 0; number < 3; ++number)
        load(number);
    second.SetLayerIndexes(Table({2, 0, 1}), false);
    Tick(1);
    EXPECT_THAT(view.Order(), IsEmpty());
    mWindow->SetBusy(false);
    Tick(1);
    EXPECT_THAT(view.Order(), ElementsAre(1, 2, 0));

    // Selecting the first riff hides the second one's view, so the layer loaded next waits
    // although the window is free.
    mSwitcher.SelectRiff(&mRiff);
    Settle();
    load(3);
    second.SetLayerIndexes(Table({3, 0, 1, 2}), false);
    Tick(1);
    EXPECT_EQ(view.Order().size(), 3u);
    mSwitcher.SelectRiff(&second);
    Settle();
    // Layer 3 has position 3 in the new table, and layer 0 comes after layer 2 no longer by its
    // old entry but by the new one's positions.
    EXPECT_THAT(view.Order(), ElementsAre(1, 2, 3, 0));
    EXPECT_EQ(second.GetLayerIndexes(), Table({3, 0, 1, 2}));
}

TEST_F(RiffView, DeleteAllAsksFirstAndLockedLayersKeepTheirOrder)
{
    MakeLayers(3);
    mRiff.SetLayerIndexes(Table({2, 1, 0}), false);
    // No comes first: the recorded commands add up, so after a Yes the check for an absent command
    // could not work.
    for (const DCommandId answer : {kButtonNo, kButtonYes}) {
        const Meanwhile user([answer] {
            ASSERT_TRUE(PumpUntilDialog());
            ClickButton(answer);
        });
        mView.Handle(MakeCommand(kCmdDeleteAllLayers));
        Settle();
        EXPECT_EQ(testing::Value(Commands(), testing::Contains(kCmdDeleteAllLayers)), answer == kButtonYes);
    }
    const DMessagePtr confirmed = mRig.AppMessages().Last(kMsgCommand);
    ASSERT_EQ(confirmed->GetNode(kKeyTarget), &mRiff);

    mRiff.GetLayer(0)->SetLocked(true);
    mRiff.GetLayer(2)->SetLocked(true);
    // The confirmed command is handed to the riff here, after the locks are set. Layer 1 alone is
    // unlocked and goes; the table 2, 1, 0 then leaves layer 2 above layer 0.
    mRiff.Handle(confirmed);
    Settle();
    EXPECT_THAT(mView.Order(), ElementsAre(2, 0));
}

TEST_F(RiffView, TheEditorOpensUnderOneLayerAtATime)
{
    MakeLayers(3);
    Press(0, "EffectsShow");
    KeepScreenshot("riff-tabs");
    auto* tab = Panel(0).EffectSelector()->ChildrenOfType<DSelectorButton>().at(2);
    Click(tab->WindowFrame().Origin() + DPoint{1, 1});
    ASSERT_TRUE(mEditor.IsVisible());
    EXPECT_TRUE(tab->IsInFront());
    EXPECT_EQ(mEditor.Target(), mRiff.GetLayer(0));
    // The editor lies directly below its panel and pushes the next panel down by its own height.
    EXPECT_FLOAT_EQ(mEditor.Frame().y, Panel(0).Frame().Bottom());
    EXPECT_FLOAT_EQ(Panel(1).Frame().y, mEditor.Frame().Bottom());
    KeepScreenshot("riff-editor");

    Press(1, "Effects");
    EXPECT_FALSE(Panel(0).IsEffectsOpen());
    EXPECT_FLOAT_EQ(mEditor.Frame().y, Panel(1).Frame().Bottom());

    // A new layer must not take over the knobs that the user has open.
    mRiff.StampLayerCreator(0, kLocalOrigin, {});
    Settle();
    EXPECT_EQ(mEditor.Target(), mRiff.GetLayer(1));

    Press(1, "Info");
    EXPECT_FALSE(mEditor.IsVisible());
    EXPECT_FALSE(Panel(1).EffectSelector()->IsVisible());
    Press(1, "Effects");
    EXPECT_FALSE(Panel(1).FindNode<DView>("waveform")->IsVisible());
    // The editor's layer is deleted while the editor was last open on it, so the target must be
    // cleared rather than left pointing at a layer that is gone.
    mRiff.DeleteLayer(1, kLocalOrigin, false);
    Settle();
    EXPECT_FALSE(mEditor.IsVisible());
    EXPECT_EQ(mEditor.Target(), nullptr);
}

TEST_F(RiffView, TheWaveformShowsTheTake)
{
    MakeLayers(2);
    Press(0, "Info");
    auto& waveform = *Panel(0).FindNode<DWaveformView>("waveform");
    Tick(1);
    ASSERT_TRUE(PumpUntil([&] { return !waveform.IsAnalysing(); }));
    const DRect box = waveform.WindowFrame();
    Mouse(kMsgMouseDown, box.Center());
    DropAt({box.Right() - 1, box.Bottom() - 1});
    Click("riffrecorder.Play");
    mRig.Render(mFrames / 3);
    KeepScreenshot("riff-waveform");

    // Samples the wave at mid-height. The second note starts at 0.25: at 0.27 its envelope is
    // still about exp(-0.32) = 0.73, while at 0.48 it is down to about exp(-3.68) = 0.025, too
    // flat to colour the sample.
    const auto isWave = [&](float share) {
        const DColor color = mUser.ColorAt(OnScreen(*mWindow, {box.x + share * box.width, box.Center().y}));
        return color.blue > color.red + 60;
    };
    EXPECT_TRUE(PumpUntil([&] { return isWave(0.27f); })) << "as the second note is plucked";
    EXPECT_FALSE(isWave(0.48f)) << "when it has died away";
}

TEST_F(RiffView, ARiffMayGoWhileOneOfItsPanelsWaitsToBeDeleted)
{
    MakeLayers(2);
    // Tells whether the panel still exists, without keeping it alive.
    const DNodeRef panel(&Panel(1));
    const size_t queued = mWindow->QueuedMessageCount();
    // The panel is not deleted on the spot; its deletion is queued, which the longer queue shows.
    mView.RemoveLayerView(mRiff.GetLayer(1), false);
    EXPECT_TRUE(panel);
    EXPECT_GT(mWindow->QueuedMessageCount(), queued);
    mScreen.Handle(MakeMessage(kMsgRiffRemoved, {{kKeyRiff, &mRiff}, {"riffname", "riff1"}}));
    // What waited for the riff view goes with it, and the panel's deletion is among that.
    EXPECT_EQ(mWindow->QueuedMessageCount(), queued);
    Settle();
    EXPECT_FALSE(panel);
}

// The riff view as it is while the user is signed in to a shared song as "me".
class RiffViewInASession : public RiffView {
protected:
    struct Session : DCollaboration {
        bool IsConnected() const override { return true; }
        std::string SignedInUserName() const override { return "me"; }
    };
    // Keeps the message dropped on it for the test to read. It covers the window's top left
    // corner, so a drop at {1, 1} lands on it.
    struct DropTarget : DView {
        DropTarget() : DView("target", {0, 0, 5, 5}) {}
        void Drop(const DMessagePtr& message) override { payload = message; }
        DMessagePtr payload;
    };

    RiffViewInASession()
    {
        MakeLayers(1);
        mRig.App().AddChild(mBridge);
        mBridge.AddObserver(&mView);
        DCollaboration::Install(std::make_shared<Session>());
        SetActiveRiffBridge(&mBridge);
    }
    // The session and the active bridge are set globally, so they are taken back here, before
    // mBridge is destroyed and the next test begins.
    ~RiffViewInASession() override
    {
        SetActiveRiffBridge(nullptr);
        DCollaboration::Install(nullptr);
    }

    // The bridge's path is the key and the step is the value, which is how the view learns that a
    // sync begins or ends.
    void Announce(const char* step)
    {
        mBridge.NotifyObservers(MakeMessage(kMsgValueChanged, {{mBridge.Path(), step}}));
        Settle();
    }

    MessageRecorder mBridge{"bridge"};
};

TEST_F(RiffViewInASession, PanelsWaitForTheEndOfASync)
{
    Announce(kSyncBegan);
    // Layers 1 to 3 are added, 2 is deleted and a table is set, all within the sync. The view must
    // show none of it until the end, then the final state: 3 at position 0, 0 at 1 and 1 at 2.
    for (int copy = 0; copy < 3; ++copy)
        mRiff.StampLayerCreator(0, 7, "ann");
    mRiff.DeleteLayer(2, 7, false);
    mRiff.SetLayerIndexes(Table({1, 2, -1, 0}), false);
    Settle();
    EXPECT_THAT(mView.Order(), ElementsAre(0));
    Announce(kSyncEnded);
    EXPECT_THAT(mView.Order(), ElementsAre(3, 0, 1));

    mRiff.LayerAdded(2, {}, 7, "ann");
    Settle();
    EXPECT_EQ(Panel(2).MessageText(), "");
}

TEST_F(RiffViewInASession, ADraggedLayerBecomesOursAndCreditsItsPlayer)
{
    // Creator and original creator differ on purpose: the payload must replace bob with the
    // signed-in user but keep ann.
    DRiffLayerBay& layer = *mRiff.GetLayer(0);
    layer.SetCreator("bob");
    layer.SetOriginalCreator("ann");
    layer.SetUserIcon("ann");
    const DropTarget& target = *mWindow->AddView(std::make_unique<DropTarget>());
    PickUp(0);
    DropAt({1, 1});

    ASSERT_TRUE(target.payload);
    EXPECT_EQ(target.payload->Int32Or(kKeyDragging, 0), kMsgLayerDrag);
    EXPECT_EQ(target.payload->StringOr(kKeyFullPath), layer.GetFilePath());
    EXPECT_EQ(target.payload->Int64Or(kKeyRiffLengthInSamples, 0), static_cast<int64_t>(mFrames));
    EXPECT_EQ(target.payload->StringOr(layer.Path() + ".creator"), "me");
    EXPECT_EQ(target.payload->StringOr(layer.Path() + ".originalcreator"), "ann");
}

} // namespace
} // namespace marrowfen::test
