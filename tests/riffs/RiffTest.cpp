/*
 * Drives whole riffs, with their layers, transport, metronome and saved values, through a rig that
 * stands in for the app and the audio engine. Messages and commands are sent through the app's
 * loop and the rig is settled before results are read. Those come from several sides: the rendered
 * sound, the recorder's active layers, the saved values, and the messages that recording observers
 * have collected. A session can be put in place to see what is passed on to other musicians. Most
 * tests share one rig, riff and observer through their fixture.
 */
#include "backing/drums/DMetronome.h"
#include "engine/DStereoMixerBay.h"
#include "engine/transport/DControlAutoFloatNode.h"
#include "foundation/AudioThreadRules.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "foundation/files/DSearchPath.h"
#include "foundation/files/FileHelpers.h"
#include "foundation/parameters/DControlFloatNode.h"
#include "foundation/parameters/DPresetManager.h"
#include "riffs/DCollaboration.h"
#include "riffs/recorder/DRiffRecorderBay.h"
#include "support/TestEnvironment.h"
#include "support/backing/DrumSessions.h"
#include "support/dsp/Signals.h"
#include "support/foundation/AllocationCounter.h"
#include "support/foundation/HeldTreeLock.h"
#include "support/riffs/RiffRig.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

using ::testing::ElementsAre;

// One pass of the loop at the tempo a riff starts with: four beats of 22050 frames, as the
// metronome's clicks show below.
constexpr size_t kLoopFrames = 88200;

/// A connected session, with a recorder in the bridge's place.
class Session {
public:
    // The client and the active bridge are global, so a session affects every riff from here until
    // it is destroyed. It needs a rig that lives longer than it does.
    explicit Session(RiffRig& rig)
    {
        rig.App().AddChild(bridge);
        DCollaboration::Install(std::make_shared<Client>());
        SetActiveRiffBridge(&bridge);
    }
    // Takes both globals back, the bridge first, since the pointer to it would otherwise outlive
    // the object.
    ~Session()
    {
        SetActiveRiffBridge(nullptr);
        DCollaboration::Install(nullptr);
    }

    MessageRecorder bridge{"bridge"};

private:
    // Gives fixed answers, which the session test looks for: 7 as the client of a local change and
    // ann as the creator of a local layer.
    struct Client : DCollaboration {
        bool IsConnected() const override { return true; }
        int64_t ClientId() const override { return 7; }
        std::string SignedInUserName() const override { return "ann"; }
    };
};

// Gives each test one riff with an observer that has been there from the start, so mView holds the
// messages of every layer since then.
class RiffTest : public ::testing::Test {
protected:
    RiffTest()
    {
        mRig.App().AddChild(mView);
        mRiff.AddObserver(&mView);
    }

    // The level is low so that many layers can be added up. Different seeds give different noise,
    // which lets a test tell one take from another.
    void Record(unsigned seed = 1) { mRig.RecordLayer(mRiff, StereoSignal::Noise(kLoopFrames, 0.02f, seed)); }
    // Settles the rig after sending, so the effects of the message can be checked as soon as this
    // returns.
    void Send(DNode& node, const DMessagePtr& message)
    {
        mRig.App().SendMessage(&node, message);
        mRig.Settle();
    }
    void Command(DNode& node, const char* command) { Send(node, MakeCommand(command)); }

    static std::vector<unsigned> LayersOf(DRiffBay& riff)
    {
        std::vector<unsigned> numbers;
        riff.GetRecorder()->GetActiveLayers(numbers);
        return numbers;
    }
    static std::vector<int32_t> LayerCodes(const MessageRecorder& observer)
    {
        std::vector<int32_t> codes = observer.Codes();
        // Relies on the layer messages having codes from kMsgLayerAdded upwards; whatever lies
        // below is other traffic and is dropped.
        std::erase_if(codes, [](int32_t code) { return code < kMsgLayerAdded; });
        return codes;
    }
    // Builds a table with a place for each layer: the index is the layer's number and the value
    // its position in the list. Table({2}) puts layer 0 at position 2 and leaves the rest without
    // one.
    static std::vector<int32_t> Table(std::vector<int32_t> start)
    {
        start.resize(kLayersPerRiff, DRiffBay::kNoPosition);
        return start;
    }
    /// Leaves out the ends of the loop, where layers fade.
    static float Difference(const StereoSignal& a, const StereoSignal& b)
    {
        // Frames 2000 to 86199 are compared, so both signals need at least 86200 frames.
        const StereoSignal x = a.Slice(2000, kLoopFrames - 4000), y = b.Slice(2000, kLoopFrames - 4000);
        return std::max(LargestDifference(x.left, y.left), LargestDifference(x.right, y.right));
    }

    // The order matters: the riff is made by the rig, and the observer is destroyed before both.
    RiffRig mRig;
    DRiffBay& mRiff = mRig.AddRiff();
    MessageRecorder mView{"view"};
};

TEST_F(RiffTest, TwentyFourLayersPlayBackWhatWentInWithoutAllocating)
{
    StereoSignal sum = StereoSignal::Constant(kLoopFrames, 0, 0);
    for (unsigned seed = 1; seed <= kLayersPerRiff; ++seed) {
        const StereoSignal take = StereoSignal::Noise(kLoopFrames, 0.02f, seed);
        mRig.RecordLayer(mRiff, take);
        for (size_t frame = 0; frame < kLoopFrames; ++frame) {
            sum.left[frame] += take.left[frame];
            sum.right[frame] += take.right[frame];
        }
    }
    // With fewer layers, neither the refusal nor the allocation check below would be about a full
    // riff.
    ASSERT_EQ(LayersOf(mRiff).size(), 24u);
    EXPECT_LT(Difference(mRig.PlayLoop(mRiff), sum), 2e-4f);

    // Forgets the messages of the 24 recordings, so that an empty list afterwards means that the
    // duplicate was refused without a new layer being announced.
    mView.Clear();
    Command(*mRiff.GetLayer(0), kCmdDuplicateLayer);
    EXPECT_THAT(LayerCodes(mView), ElementsAre());

    mRiff.GetTransport()->Play();
    // Plays a whole pass before counting starts, so that only steady playing is measured and not
    // what the start needs.
    mRig.Render(kLoopFrames);
    const AllocationCounter allocations;
    mRig.RunBlocks(200);
    EXPECT_EQ(allocations.GetCount(), 0u);
}

// Joins the output to the input, so that the click comes back late by the whole latency. The
// recorded clicks must still lie on the frames where the metronome first played them.
TEST(RiffLoopBack, ARecordedClickLinesUpWithTheMetronome)
{
    const std::string sounds = MakeScratchFolder();
    WritePulseParts(sounds, {{"Pulse", {{10}, {40, 50, "fill"}}}});
    DSearchPath::Get(kSearchPathMetronomes)->AddFolder(sounds + '/');
    const auto clickFrames = [](const StereoSignal& heard) {
        std::vector<int64_t> frames;
        for (const Pulse& pulse : FindPulses(heard.left))
            frames.push_back(pulse.frame);
        return frames;
    };

    for (const int block : {128, 441, 2048}) {
        SCOPED_TRACE(block);
        RiffRig rig(block);
        // The two sides add up to 2 x block + 137 frames, the length of the cable below; for a
        // block of 128 that is 165 + 228 = 393.
        rig.SetLatency(block + 37, block + 100);
        DRiffBay& riff = rig.AddRiff();
        riff.OneShotNode().SetValue(kSwitchOn);
        riff.GetMetronome()->SetPower(true);
        riff.GetMetronome()->PartNode().SetValue("Pulse");
        rig.Settle();

        // The cable from the output to the input.
        StereoSignal cable = StereoSignal::Constant(2 * block + 137, 0, 0);
        riff.GetTransport()->Record();
        // The cable starts with a latency's worth of silence, and each output block goes on its
        // end, so a block is read only long after it was written. An eighth of a loop beyond the
        // pass lets the last round trip come in.
        for (size_t frame = 0; frame < kLoopFrames * 9 / 8; frame += block)
            cable.Append(rig.Process(cable.Slice(frame, block)));
        rig.StopAndRewind(riff);

        const std::vector<int64_t> metronome = {0, 22050, 44100, 66150};
        // Skipping the cable's first silence gives the metronome's own timing, as a reference for
        // the recorded layer.
        EXPECT_EQ(clickFrames(cable.Slice(2 * block + 137, kLoopFrames)), metronome);
        // Off before playing back, so that the pulses found can come only from the recorded layer.
        riff.GetMetronome()->SetPower(false);
        EXPECT_EQ(clickFrames(rig.PlayLoop(riff)), metronome);
    }
}

TEST_F(RiffTest, TellsItsObserversOfEachLayerAndLocksTheTempoWhileItHasOne)
{
    // 1000 frames are too few for a take: the layer is announced and removed again, its strip
    // stays suspended and the tempo stays free.
    mRig.RecordLayer(mRiff, StereoSignal::Noise(1000));
    EXPECT_THAT(LayerCodes(mView), ElementsAre(kMsgLayerAdded, kMsgLayerRemoved));
    EXPECT_TRUE(mRiff.GetLayer(0)->IsSuspended());
    EXPECT_FALSE(mRiff.GetTransport()->IsLocked());

    Record();
    const StereoSignal original = mRig.PlayLoop(mRiff);
    Command(*mRiff.GetLayer(0), kCmdDuplicateLayer);
    EXPECT_EQ(mView.Last(kMsgLayerRecorded)->StringOr(kKeyLayerCause), "duplicate");

    MessageRecorder lateView("late");
    mRig.App().AddChild(lateView);
    // An observer that comes late must be told of the layers that exist already, the take and its
    // duplicate.
    mRiff.AddObserver(&lateView);
    mRig.Settle();
    EXPECT_EQ(lateView.Count(kMsgLayerRecorded), 2u);

    Command(*mRiff.GetLayer(0), kCmdDeleteLayer);
    // Only the duplicate is left, and it has to sound exactly like the take it was made from,
    // hence the difference of 0.
    EXPECT_EQ(Difference(mRig.PlayLoop(mRiff), original), 0.0f);
    EXPECT_TRUE(mRiff.GetTransport()->IsLocked());

    // A use in a song holds the lock as a layer does. The tempo is free only when both are gone,
    // so deleting the last layer isn't enough here.
    mRiff.AddSongUse();
    Command(*mRiff.GetLayer(1), kCmdDeleteLayer);
    EXPECT_TRUE(mRiff.GetTransport()->IsLocked());
    mRiff.RemoveSongUse();
    EXPECT_FALSE(mRiff.GetTransport()->IsLocked());
    EXPECT_EQ(mRig.PlayLoop(mRiff).Peak(), 0.0f);
}

// While the tree is held the stop's notice comes late, and the block that follows the stop discards the take.
TEST_F(RiffTest, AStopInTheLeadInWhoseNoticeComesLateDiscardsTheTakeWithinTheAudioThreadsRules)
{
    const int block = mRig.BlockFrames();
    mRig.SetLatency(block, 3 * block);
    // The lead-in is eight blocks and the stop comes after two, so the loop's first frame is never
    // reached. The latency is four blocks, so input is still on its way as well.
    mRiff.SetPosition(false, -8 * block);
    mRig.SetInput(StereoSignal::Noise(8 * block));
    mRiff.GetTransport()->Record();
    mRig.RunBlocks(2);
    mRig.SetPumpsApp(false);
    {
        HeldTreeLock held;
        {
            // Stops as the audio thread does, so that the notice has to wait for the held tree
            // while the next two blocks run.
            const DAudioTurn turn;
            mRiff.GetTransport()->Stop();
        }
        mRig.RunBlocks(2);
        held.LetGo();
        EXPECT_FALSE(held.RanOut()) << "A block waited for the tree lock.";
    }
    mRig.SetPumpsApp(true);
    mRig.Settle();
    EXPECT_THAT(LayerCodes(mView), ElementsAre(kMsgLayerAdded, kMsgLayerRemoved));
    EXPECT_TRUE(LayersOf(mRiff).empty());
}

TEST_F(RiffTest, ANewTakeGetsTheMonitorsSoundEvenInAnotherMusiciansOldSlot)
{
    // Despite the node's name, kSwitchOn here goes with an effect that is in use: the new take is
    // then expected not to have all its effects bypassed.
    mRig.Monitor().FindNode<DControlStringNode>("Echo.bypass")->SetValue(kSwitchOn);
    // Leaves another musician's name on the empty slot, which must not keep the local take from
    // getting the monitor's settings.
    mRiff.GetLayer(0)->SetCreator("bob");
    Record();
    EXPECT_FALSE(mRiff.GetLayer(0)->AreAllEffectsBypassed());
    EXPECT_FALSE(mRiff.GetLayer(0)->IsMuted());

    // Affects takes recorded from now on: the second is muted.
    mRiff.AutoMuteNode().SetValue(kSwitchOn);
    Record();
    EXPECT_TRUE(mRiff.GetLayer(1)->IsMuted());
}

TEST_F(RiffTest, ATakeInADeletedLayersSlotStartsWithAFlatEnvelope)
{
    Record(1);
    auto& envelope = *mRiff.GetLayer(0)->FindNode<DControlAutoFloatNode>("AutoGain.Automation");
    Send(envelope, MakeMessage(kMsgReadState, {{envelope.Path() + ".0", 0.0f}}));
    DTimeValueList points;
    envelope.GetAutomation(points);
    // Without points to begin with, the check that they are gone after the new take would pass for
    // nothing.
    ASSERT_TRUE(points.HasPoints());

    Command(*mRiff.GetLayer(0), kCmdDeleteLayer);
    const StereoSignal take = StereoSignal::Noise(kLoopFrames, 0.02f, 2);
    mRig.RecordLayer(mRiff, take);
    // The new take must really have gone into the slot of the deleted one, or the envelope looked
    // at would belong to another layer.
    ASSERT_THAT(LayersOf(mRiff), ElementsAre(0));
    envelope.GetAutomation(points);
    EXPECT_FALSE(points.HasPoints());
    EXPECT_FALSE(RiffRig::SavedValues(mRiff, mRiff.Path())->Has(envelope.Path() + kSuffixAutomation));
    EXPECT_LT(Difference(mRig.PlayLoop(mRiff), take), 1e-5f);
}

// A panel disables a layer's mute and solo while it shows that the layer is recording.
TEST_F(RiffTest, AutoMuteDecidesANewTakesMuteWhileItsControlsAreDisabled)
{
    // Covers both slots that the two takes go into, the one recorded without auto-mute and the one
    // with it.
    for (const int number : {0, 1})
        mRiff.GetLayer(number)->SetMuteSoloDisabled(true);
    Record();
    EXPECT_FALSE(mRiff.GetLayer(0)->IsMuted());

    mRiff.AutoMuteNode().SetValue(kSwitchOn);
    Record();
    EXPECT_TRUE(mRiff.GetLayer(1)->IsMuted());
}

TEST_F(RiffTest, AShortLoopRecordsOneTake)
{
    mRiff.GetTransport()->SetTempo(130000);
    // The input would fill several passes, but only one layer may result, because the riff has
    // switched itself to one shot.
    mRig.RecordLayer(mRiff, StereoSignal::Noise(3 * kLoopFrames));
    EXPECT_TRUE(mRiff.OneShotNode().Equals(kSwitchOn));
    EXPECT_THAT(LayersOf(mRiff), ElementsAre(0));
}

TEST_F(RiffTest, SavedValuesGiveTheSameRiffAndTheSameSound)
{
    mRig.Monitor().FindNode<DControlStringNode>("Eq.bypass")->SetValue(kSwitchOn);
    Record(1);
    Record(2);
    // Makes the strips of the two layers differ, so that a copy which lost the settings would also
    // sound different.
    mRiff.GetLayer(1)->FindNode<DControlFloatNode>("gain.gain")->SetValue(0.5f);
    mRiff.SetTitle("Verse");
    mRiff.SetListPosition(3, 1);
    mRiff.SetLayerIndexes(Table({1, 0}), false);
    mRiff.SetColor({1, 2, 3, 4});
    const StereoSignal original = mRig.PlayLoop(mRiff);

    auto& copy = mRig.Add<DRiffBay>(mRiff, "riff2");
    mRig.ConnectOutput("riff2", "outputLeft", "outputRight");
    // As the switcher does, the layer files are opened before the values reach the audio thread.
    const DMessagePtr values = RiffRig::SavedValues(mRiff, copy.Path());
    copy.OpenSavedLayers(*values, copy.Path());
    Send(copy, values);
    mRig.RunBlocks();

    // The copy's values are written under the first riff's path, since the keys contain the path
    // and the two texts could never match otherwise.
    const DMessagePtr copied = RiffRig::SavedValues(copy, mRiff.Path());
    // A strip that has been read spells out that it has no envelope.
    for (const char* layer : {".layer0", ".layer1"})
        copied->RemoveItem(mRiff.Path() + layer + ".AutoGain.Automation.autokeyvalue");
    EXPECT_EQ(copied->ToMetaText(), RiffRig::SavedValues(mRiff, mRiff.Path())->ToMetaText());
    EXPECT_EQ(copy.GetListColumn(), 3);
    EXPECT_EQ(copy.GetColor(), mRiff.GetColor());
    EXPECT_TRUE(copy.GetTransport()->IsLocked());

    // The files are the copy's too.
    Command(mRiff, kCmdDeleteAllLayers);
    EXPECT_TRUE(DPath::Exists(copy.GetLayer(0)->GetFilePath()));
    // Guards the comparison that follows: two silent riffs would be alike too.
    EXPECT_GT(original.Peak(), 0.01f);
    EXPECT_LT(Difference(mRig.PlayLoop(copy), original), 1e-5f);
}

TEST_F(RiffTest, TablesThatMakeNoSenseChangeNothing)
{
    const std::string place = mRiff.Path() + ".listcolumnrow", order = mRiff.Path() + ".layerindexes";
    mRiff.SetLayerIndexes(Table({2}), false);
    // One table names a column that doesn't exist and the other has two columns but one value, so
    // both are ignored. The row of 4 in the same message is good and is taken, which gives [0,4]
    // below.
    Send(mRiff,
         MakeMessage(kMsgReadMeta, {{place, "[[x]|[9]]"}, {order, "[[0,1]|[5]]"}, {mRiff.Path() + ".listrow", 4}}));
    EXPECT_EQ(mRiff.GetLayerIndexes(), Table({2}));
    EXPECT_EQ(RiffRig::SavedValues(mRiff, mRiff.Path())->StringOr(place), "[[column,row]|[0,4]]");

    const DMessagePtr moved = MakeMessage(kMsgReadMeta, {{order, "[[0,1,2,3]|[5,-1,2,-1]]"}});
    // Rewrites the table within the message: the entries that have a position move up to close the
    // gap and keep their order, so 5,-1,2,-1 becomes 5,2,-1,-1.
    mRiff.ReadLayerIndexes(moved);
    EXPECT_EQ(moved->StringOr(order), "[[0,1,2,3]|[5,2,-1,-1]]");
}

TEST_F(RiffTest, DeleteAllKeepsLockedLayersInTheirOrder)
{
    for (int take = 0; take < 4; ++take)
        Record();
    // Layer 3 is at position 1 and layer 1 at position 3. When the unlocked layers go, the gaps
    // close and these two move to 0 and 1, still with layer 3 first.
    mRiff.SetLayerIndexes(Table({2, 3, 0, 1}), false);
    mRiff.GetLayer(1)->SetLocked(true);
    mRiff.GetLayer(3)->SetLocked(true);
    Command(mRiff, kCmdDeleteAllLayers);

    EXPECT_THAT(LayersOf(mRiff), ElementsAre(1, 3));
    EXPECT_EQ(mRiff.GetLayerIndexes(), Table({-1, 1, -1, 0}));
    EXPECT_EQ(mRig.AppMessages().Count(kMsgUnlockWindow), 1u);
}

TEST_F(RiffTest, TheSongLayersLastAsLongAsTheLatestOfThem)
{
    MessageRecorder switcher("rs");
    mRig.Engine().AddChild(switcher);
    DRiffBay& tape = mRig.AddRiff("TAPERIFF", true);
    // The longest take is neither the first nor the last, so the recorded length has to come from
    // comparing them all: 8 seconds, and 6 once that layer is deleted.
    for (const size_t seconds : {6, 8, 4})
        mRig.RecordLayer(tape, StereoSignal::Noise(seconds * 44100));
    ASSERT_THAT(LayersOf(tape), ElementsAre(0, 1, 2));
    EXPECT_NEAR(tape.GetRecordedLength(), 8 * 44100, 1024);

    // Drops what the recordings sent, so that the count is of the deletion alone.
    switcher.Clear();
    Command(*tape.GetLayer(1), kCmdDeleteLayer);
    EXPECT_NEAR(tape.GetRecordedLength(), 6 * 44100, 1024);
    EXPECT_EQ(switcher.Count(kMsgUpdateSongLength), 1u);

    const DMessagePtr saved = RiffRig::SavedValues(tape, tape.Path());
    EXPECT_TRUE(saved->Has(".TAPERIFF"));
    EXPECT_FALSE(saved->Has(tape.Path() + ".listcolumnrow"));
    EXPECT_EQ(tape.GetMixer()->GetChannelCount(), kLayersPerRiff);
    // The engine lives on in the fixture after this local object is gone, so it's taken out first.
    switcher.Detach();
}

TEST_F(RiffTest, OnlyLocalChangesGoToTheSessionAndOnlyOwnLayersAreCleared)
{
    Record();
    mRiff.GetLayer(0)->SetCreator("bob");
    Session session(mRig);
    mView.Clear();

    // Only 5 is a valid layer number. 24 is one past the last, -1 is below the first, and 1 << 32
    // would turn into 0 if it were cut to 32 bits.
    for (const int64_t layerId : {int64_t{5}, int64_t{24}, int64_t{-1}, int64_t{1} << 32})
        Send(mRiff,
             MakeMessage(kMsgAddLayerRequest, {{kKeyLayerId, layerId}, {kKeyClientId, 3}, {kKeyCreator, "bob"}}));
    EXPECT_THAT(LayerCodes(mView), ElementsAre(kMsgLayerAdded));
    EXPECT_EQ(mRiff.GetLayer(5)->GetCreator(), "bob");
    // What came from another client must not be sent back to the session.
    EXPECT_THAT(LayerCodes(session.bridge), ElementsAre());

    Command(*mRiff.GetLayer(0), kCmdDuplicateLayer);
    // A duplicate is a local change, so it goes out under the local client's number and belongs to
    // the local user.
    EXPECT_EQ(session.bridge.Last(kMsgLayerRecorded)->Int64Or(kKeyClientId, 0), 7);
    EXPECT_EQ(mRiff.GetLayer(1)->GetCreator(), "ann");

    Command(mRiff, kCmdDeleteAllLayers);
    // Bob's layer stays and ann's duplicate goes. The list order changes with it, and that change
    // is reported to the session.
    EXPECT_THAT(LayersOf(mRiff), ElementsAre(0));
    EXPECT_EQ(session.bridge.Last(kMsgReportChange)->StringOr(kKeyPath), mRiff.Path() + ".layerindexes");
}

TEST_F(RiffTest, BackupsCarryTheBackingFromRiffToRiffAndFromFiles)
{
    DRiffBay& other = mRig.AddRiff("riff2");
    const auto metronomeIsOn = [&] { return other.GetMetronome()->IsPowerOn(); };
    // B is stored while the metronome is off and A while it's on. Loading them into the other riff
    // shows that the stores are shared and that neither overwrites the other.
    Command(mRiff, kCmdBackupStoreB);
    mRiff.GetMetronome()->SetPower(true);
    Command(mRiff, kCmdBackupStoreA);

    Command(other, kCmdBackupLoadA);
    EXPECT_TRUE(metronomeIsOn());
    Command(other, kCmdBackupLoadB);
    EXPECT_FALSE(metronomeIsOn());

    WriteMessageFile(GetBackupPresetsFolder() + "Click.fgp", mRiff.WriteBackup());
    auto* presets = other.FindNode<DPresetManager>("backuppresets");
    presets->SetValue("Click");
    mRig.Settle();
    EXPECT_TRUE(metronomeIsOn());
    // Choosing a preset loads it and then clears the choice, so the same one can be chosen again.
    EXPECT_TRUE(presets->Equals(kNoPresetSelected));

    // Turned off by hand first, so that the reload has something to bring back: the preset that
    // was loaded last.
    other.GetMetronome()->SetPower(false);
    Command(other, kCmdBackupReload);
    EXPECT_TRUE(metronomeIsOn());

    Command(other, kCmdSaveBackupPreset);
    // Saving a preset is handed to the app as a command, which has to carry the riff that it's
    // about.
    EXPECT_EQ(mRig.AppMessages().Last(kMsgCommand)->GetNode(kKeyRiff), &other);
}

} // namespace
} // namespace marrowfen::test
