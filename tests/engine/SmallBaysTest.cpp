/*
 * Checks the smaller engine bays and the buffer player one at a time, some inside a rig that runs
 * blocks and some on bare ports without an engine. Values go in through a control, a source or a
 * switch, and come back as rendered frames, meter readings or recorded calls.
 */
#include "dsp/TBuffer.h"
#include "engine/DBackupBay.h"
#include "engine/DBufferPlayer.h"
#include "engine/DControlBay.h"
#include "engine/DStereoMixerBay.h"
#include "foundation/parameters/DControlFloatNode.h"
#include "support/engine/EngineRig.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

using testing::ElementsAre;

TEST(ControlBay, RampsForOneBlockAndThenPublishesOneFrame)
{
    EngineRig rig(4);
    auto& control = rig.Add<DControlBay>("control", 0.0f);
    rig.ConnectOutput("control", "export");
    control.SetValue(1);
    // The ramp starts at the old value and stops a step short of the new one, which the next block
    // brings as its single frame.
    EXPECT_THAT(rig.Render(4).left, ElementsAre(0, 0.25, 0.5, 0.75));

    rig.RunBlocks();
    EXPECT_EQ(control.GetExport()->FrameCount(), 1);
    EXPECT_EQ(control.GetExport()->Buffer()->Minimum(), 1.0f);
}

TEST(ControlBay, RampsOverTheBlockThatIsRunWhenItIsShorterThanTheTreeWasSetUpFor)
{
    EngineRig rig(16);
    rig.SetDeviceFrames(4);
    auto& control = rig.Add<DControlBay>("control", 0.0f);
    rig.ConnectOutput("control", "export");
    control.SetValue(1);
    // The second block holds one frame, the 1, and the rest of it is heard as zeros. A ramp over
    // the 16 frames of the setup would have begun 0, 0.0625.
    EXPECT_THAT(rig.Render(8).left, ElementsAre(0, 0.25, 0.5, 0.75, 1, 0, 0, 0));
}

TEST(ControlBay, TakesOverTheParameterItDrivesEvenBeyondABoundary)
{
    DControlBay control("cutoff", 0.0f);
    DPiratePort boundary("out", PortDirection::Export);
    DControlPort parameter("cutoff", PortDirection::Import, 20, 20000, 1000, kUnitsHertz);
    DPort::Connect(control.GetExport(), boundary.Twin());
    // Connected last, so the control is already joined to the boundary when the parameter appears
    // behind it, and must take over value and range from there.
    DPort::Connect(&boundary, &parameter);

    const auto copy = control.Clone();
    for (const DControlFloatNode* node : {control.GetValueNode(), copy->FindNode<DControlFloatNode>("cutoff.cutoff")}) {
        EXPECT_EQ(node->GetValue(), 1000);
        EXPECT_EQ(std::pair(node->GetMinimum(), node->GetMaximum()), std::pair(20.0f, 20000.0f));
        // Halfway on a logarithmic scale from 20 to 20000 lies near 632, on a linear one at 10010.
        EXPECT_LT(node->NormalToValue(0.5f), 5000) << "the scale is logarithmic";
    }
}

TEST(InputBay, MetersEachSideOfItsSource)
{
    EngineRig rig;
    const auto meter = [&](const char* name) { return rig.Input().FindNode<DControlFloatNode>(name)->GetValue(); };
    rig.Process(StereoSignal::Constant(10, -0.5f, 0.25f));
    EXPECT_EQ(std::pair(meter("meterLeft"), meter("meterRight")), std::pair(0.5f, 0.25f));

    rig.Source().SetIdle(true);
    // The signal is at full level, so a reading of 0 can only come from the source being idle.
    rig.Process(StereoSignal::Constant(10, 1, 1));
    EXPECT_EQ(meter("meterLeft"), 0.0f);
}

TEST(OutputBay, GrowsToItsTargetAndLetsGoOfTheOldOne)
{
    DOutputBay output("output", 2);
    DStereoMixerBay target("target", 1, false);
    output.SetTargetBay(&target);
    ASSERT_EQ(output.Imports().size(), 4u);
    EXPECT_EQ(target.Imports().back()->Source()->Name(), "output4pirate");

    output.SetTargetBay(nullptr);
    for (const DPort* port : target.Imports())
        EXPECT_FALSE(port->IsConnected());
}

TEST(BackupBay, FollowsItsSwitchAndSavesOnlyThat)
{
    struct Instrument : DBackupBay {
        using DBackupBay::DBackupBay;
        void PowerChanged(bool on) override { changes.push_back(on); }
        std::vector<bool> changes;
    };
    EngineRig rig;
    auto& bay = rig.Add<Instrument>("drums");
    bay.MakeChild<DControlFloatNode>("level", 0.0f, 1.0f, 0.5f, "");
    rig.Settle();
    // Forgets the changes reported while the bay was set up.
    bay.changes.clear();

    bay.GetPowerNode()->SetValue("off");
    rig.RunBlocks();
    EXPECT_FALSE(bay.IsPowerOn());
    // Saved while the power is off, so reading it back below switches the bay off again. The level
    // node must not be among the items.
    const DMessagePtr saved = MakeMessage();
    bay.WriteMeta(saved);
    EXPECT_EQ(saved->Items().size(), 1u);

    bay.SetPower(true);
    rig.RunBlocks();
    bay.ReadMeta(saved);
    rig.RunBlocks();
    EXPECT_THAT(bay.changes, ElementsAre(false, true, false));
}

TEST(BufferPlayer, AddsItsSamplesFromAnyPosition)
{
    // An eighth of full scale, 4096 of 32768: rendered at a gain of 8, the samples add 1, 2 and 3
    // to the 10 already in the block.
    constexpr int16_t kEighth = 4096;
    const DBufferPlayer original(std::shared_ptr<int16_t[]>(new int16_t[]{kEighth, 2 * kEighth, 3 * kEighth}), 3);
    const struct {
        int64_t start;
        std::vector<float> block;
        int64_t end;
    } cases[] = {
        {0, {11, 12, 13, 10}, 3},   {-2, {10, 10, 11, 12}, 2}, {-4, {10, 10, 10, 10}, 0},
        {-9, {10, 10, 10, 10}, -5}, {2, {13, 10, 10, 10}, 3},  {7, {10, 10, 10, 10}, 7},
    };
    for (const auto& each : cases) {
        DBufferPlayer player(original);
        player.SetPosition(each.start);
        const auto block = TDSP::TBuffer::Create(4, 0);
        block->Fill(10);
        player.Render(*block, 8);
        EXPECT_EQ(std::vector(block->GetData(), block->GetData() + 4), each.block) << each.start;
        // A negative start is a delay: from -2, two frames pass untouched and the position ends at
        // 2. It stops at the length, 3, and a start beyond that stays where it is.
        EXPECT_EQ(player.GetPosition(), each.end);
        EXPECT_EQ(player.IsDone(), each.end >= 3);
    }
}

} // namespace
} // namespace marrowfen::test
