/*
 * Runs the ReWire bay against a mixer library whose devices are scripted by the test. The fixture
 * loads that library itself and points its global at a TestMixer, so that when the bay opens the
 * same library, both sides share one state. Tests queue events and set device levels there, run
 * blocks, then read what the bay told the devices, what was heard and which messages the
 * application got. The mixer is closed before the library and the shared state go away.
 */
#include "TestMixer.h"
#include "backing/BackingMessages.h"
#include "backing/DReWireBay.h"
#include "foundation/DebugLog.h"
#include "foundation/parameters/DControlFloatNode.h"
#include "support/TestEnvironment.h"
#include "support/engine/EngineRig.h"
#include "support/foundation/CountAllocations.h"
#include "support/foundation/WaitUntil.h"

#include <dlfcn.h>
#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

using testing::ElementsAre;
using testing::FloatEq;
using testing::Pair;
using Type = ReWireEventType;

constexpr int32_t kBar = 4 * 15360;

class ReWire : public testing::Test, public EngineRig {
protected:
    // The library was opened by the member initializers, which run before this body. Opening it
    // again by the same path gives the same module, so the mixer functions see this pointer.
    ReWire() { *static_cast<TestMixer**>(dlsym(module, "testMixer")) = &mixer; }
    ~ReWire() override
    {
        // Must come before dlclose and before the mixer member is destroyed, since closing calls
        // into the library and reads the devices. It must succeed even where a test opened
        // nothing.
        EXPECT_TRUE(DReWireBay::CloseMixer());
        dlclose(module);
    }

    void Open(std::vector<TestDevice> devices)
    {
        // The devices have to be in place before the mixer opens, because device handles are
        // addresses into this vector. Adding or removing one later could leave them dangling.
        mixer.devices = std::move(devices);
        DReWireBay::OpenMixer(kDefaultBlockFrames, library);
        bay = &AddBay("rewire", Transport());
        ConnectOutput("rewire", "output0", "output1");
        RunBlocks();
    }

    DReWireBay& AddBay(std::string_view name, DTransportNode& transport)
    {
        auto& added = Add<DReWireBay>(2, name);
        added.Watch(&added, &transport);
        added.LengthChanged(transport.GetLength());
        return added;
    }

    /// At the end of the next block.
    std::pair<float, float> Heard()
    {
        const StereoSignal block = Render(BlockFrames());
        return {block.left.back(), block.right.back()};
    }

    /// What the first device is told in the next block.
    const ReWireDriveInput& Told()
    {
        // The reference shows the latest block only; a test that compares two blocks has to copy
        // the first.
        RunBlocks();
        return mixer.devices[0].lastInput;
    }

    void Request(Type type, int32_t first = 0, int32_t second = 0)
    {
        // The event is handed over in the block that runs next, so its effect can be checked as
        // soon as this returns.
        mixer.devices[0].events.push_back({type, {{first, second}}});
        RunBlocks();
    }

    DControlFloatNode& Number(std::string_view name) { return *bay->FindNode<DControlFloatNode>(name); }
    std::vector<std::string> Choices(std::string_view name)
    {
        std::vector<std::string> choices;
        bay->FindNode<DControlStringNode>(name)->GetChoices(choices);
        return choices;
    }

    const std::string library = BuildFolder() + "/bin/libtest_rewire_mixer.so";
    void* const module = dlopen(library.c_str(), RTLD_NOW);
    TestMixer mixer;
    DReWireBay* bay = nullptr;
};

TEST_F(ReWire, WithoutAMixerTheBayIsSilentAndStaysOff)
{
    const std::string log = MakeScratchFolder() + "/log";
    DebugLogOpen(log);
    // The first attempt fails to load, the second loads but is refused by the mixer. The log must
    // show both in this order.
    DReWireBay::OpenMixer(4096, "libabsent.so");
    mixer.opens = false;
    Open({{"Synth", 0.1f}});
    DebugLogClose();
    EXPECT_THAT(ReadFile(log), testing::ContainsRegex("REWIRE FAILED TO LOAD(.|\n)*REWIRE FAILED TO OPEN"));

    bay->SetPower(true);
    Transport().Play();
    EXPECT_THAT(Heard(), Pair(0, 0));
    EXPECT_FALSE(bay->IsPowerOn());
    EXPECT_TRUE(DReWireBay::CanClose());
}

TEST_F(ReWire, StripsMixTheirDevicesAndMeterThem)
{
    Open({{"Synth", 0.01f, 4}, {.name = "Broken", .level = 1, .opens = false}, {"Bass", 0.1f, 1}});
    // A device that won't open keeps its strip and shows the failure as its name, so Bass stays on
    // strip 3.
    EXPECT_THAT(Choices("name2"), ElementsAre("ERROR: Broken"));
    EXPECT_THAT(Heard(), Pair(0, 0));

    Number("Gain1").SetValue(2);
    Transport().Play();
    // Synth's four channels hold 0.01 to 0.04. Odd ones go left and even ones right, 0.04 and
    // 0.06, doubled by the gain to 0.08 and 0.12. Bass has one channel and adds 0.1 on the left.
    EXPECT_THAT(Heard(), Pair(FloatEq(0.18f), FloatEq(0.12f)));
    EXPECT_FLOAT_EQ(Number("meterright1").GetValue(), 0.12f);
    EXPECT_FLOAT_EQ(Number("meterleft3").GetValue(), 0.1f);
    EXPECT_EQ(CountAllocations([&] { RunBlocks(100); }), 0u);

    // Larger than the mixer was opened for.
    SetBlockFrames(4 * kDefaultBlockFrames);
    Transport().Record();
    EXPECT_THAT(Heard(), Pair(FloatEq(0.18f), FloatEq(0.12f)));

    mixer.devices[0].throws = true;
    EXPECT_NO_THROW(RunBlocks());
    // Ended before the power goes off, so that the silence comes from the switch and not from a
    // failing device.
    mixer.devices[0].throws = false;
    bay->SetPower(false);
    EXPECT_THAT(Heard(), Pair(0, 0));
}

TEST_F(ReWire, FurtherDevicesKeepTimeUntilAStripTakesThem)
{
    Open({{"A", 0.1f}, {"B"}, {"C"}, {"D"}, {"E", 0.3f}, {"F"}});
    // There are four strips, so E and F are left over. A strip offers its own device first, then
    // the free ones.
    EXPECT_THAT(Choices("name1"), ElementsAre("A", "F", "E"));
    Transport().Play();
    EXPECT_FLOAT_EQ(Heard().first, 0.1f);
    // E is not heard but is driven as often as A, so it is in time when a strip takes it.
    EXPECT_EQ(mixer.devices[4].blocks, mixer.devices[0].blocks);

    bay->FindNode<DControlStringNode>("name1")->SetValue("E");
    EXPECT_FLOAT_EQ(Heard().first, 0.3f);
    EXPECT_THAT(Choices("name2"), ElementsAre("B", "F", "A"));
}

TEST_F(ReWire, DevicesFollowTheTransportOfTheBayThatStartedLast)
{
    Open({{"Synth", 0.1f}});
    Transport().SetTempo(90000);
    Transport().SetTimeSignature(3, 4);
    Transport().SetLength(4);
    Transport().Play();
    const ReWireDriveInput first = Told();
    // Four bars of three beats are twelve beats, or three of the four-beat kBar.
    EXPECT_EQ(std::tuple(first.playMode, first.tempo, first.numerator, first.loopEnd),
              std::tuple(ReWirePlayMode::PlayingAfterJump, 90000, 3, 3 * kBar));
    EXPECT_EQ(Told().playMode, ReWirePlayMode::Playing);

    Transport().SetLoop(false);
    Transport().SetTickPosition(3 * kBar - 100);
    const ReWireDriveInput last = Told();
    // The end is 100 ticks away. At tempo 90000 a beat is 29400 frames, so the last block is cut
    // to 100 * 29400 / 15360, or 191 frames.
    EXPECT_EQ(std::tuple(last.playMode, last.position, last.frames),
              std::tuple(ReWirePlayMode::Stopped, 3 * kBar - 100, 191));

    auto* other = Engine().MakeChild<DTransportNode>("other", kEngineSampleRate, true, kMaximumBars);
    AddBay("second", *other);
    other->SetTickPosition(777);
    other->Play();
    const int blocks = mixer.devices[0].blocks;
    EXPECT_EQ(Told().position, 777);
    // Two bays now share the devices, yet each device is driven once a block, with the position of
    // the second transport.
    EXPECT_EQ(mixer.devices[0].blocks, blocks + 1);
}

TEST_F(ReWire, DevicesSteerTheTransportAndTheApplication)
{
    Open({{"Synth"}});
    Request(Type::Tempo, 140000);
    // The numerator is in the low byte and the denominator in the next one.
    Request(Type::Signature, 7 | 8 << 8);
    EXPECT_EQ(Transport().GetTempo(), 140000);
    EXPECT_EQ(Transport().GetTimeSigNumerator(), 7);
    EXPECT_EQ(Transport().GetTimeSigDenominator(), 8);

    // A request that matches the transport's state sends nothing. Play only sends a message, so
    // the test starts the transport itself before asking again.
    Request(Type::Stop);
    Request(Type::Play);
    Transport().Play();
    Request(Type::Play);
    Request(Type::Stop);
    // Nine bars lie past the end of the riff and are ignored; only the second position is sent on.
    Request(Type::Reposition, 9 * kBar);
    Request(Type::Reposition, kBar);
    EXPECT_THAT(AppMessages().Codes(), ElementsAre(kMsgReWirePlay, kMsgReWireStop, kMsgReWireSeek));
    EXPECT_EQ(AppMessages().Last(kMsgReWireSeek)->Int64Or(kKeyReWirePosition, 0), kBar);
}

TEST_F(ReWire, TheLoopStaysOneRiffLongAndIsSaved)
{
    Open({{"Synth"}});
    const struct {
        int32_t start, end, expectedStart;
    } requests[] = {{2, 8, 2}, {2, 12, 4}, {1, 3, 4}, {4, 5, 0}, {3, 8, 3}};
    for (const auto& request : requests) {
        Request(Type::Loop, request.start * kBar, request.end * kBar);
        const ReWireDriveInput& told = Told();
        EXPECT_EQ(told.loopStart, request.expectedStart * kBar);
        EXPECT_EQ(told.loopEnd - told.loopStart, 8 * kBar);
        // The transport stands at 0, so devices are told positions shifted by the loop's start.
        EXPECT_EQ(told.position, told.loopStart);
    }

    Number("Gain4").SetValue(3);
    const DMessagePtr saved = MakeMessage();
    bay->WriteMeta(saved);
    Number("Gain4").SetValue(1);
    // The end is still 11, so this counts as a moved start and takes the loop to 0; reading the
    // saved state has to bring back 3.
    Request(Type::Loop, 0, 11 * kBar);
    bay->ReadMeta(saved);
    EXPECT_EQ(Told().loopStart, 3 * kBar);
    EXPECT_EQ(Number("Gain4").GetValue(), 3);
}

TEST_F(ReWire, ARefusedCloseStopsTheDevicesAndCanBeTriedAgain)
{
    Open({{"Synth"}, {.name = "Stubborn", .mayClose = false}});
    // No blocks run here, so the idle calls come without the engine. Waiting for two shows that
    // they repeat.
    EXPECT_TRUE(WaitUntil([&] { return mixer.idleCalls >= 2; }));
    EXPECT_FALSE(DReWireBay::CanClose());
    EXPECT_FALSE(DReWireBay::CloseMixer());
    // The refusal of one device doesn't keep the other open, and the stubborn one stays open but
    // is no longer driven.
    EXPECT_FALSE(mixer.devices[0].isOpen);
    const int blocks = mixer.devices[1].blocks;
    RunBlocks();
    EXPECT_EQ(mixer.devices[1].blocks, blocks);

    mixer.devices[1].mayClose = true;
    EXPECT_TRUE(DReWireBay::CloseMixer());
    EXPECT_FALSE(mixer.devices[1].isOpen || mixer.isOpen);

    DReWireBay::OpenMixer(kDefaultBlockFrames, library);
    RunBlocks();
    // The bay made before the close takes up the reopened devices by itself.
    EXPECT_EQ(mixer.devices[1].blocks, blocks + 1);
}

} // namespace
} // namespace marrowfen::test
