/*
 * Exercises DRiffLayerBay, the strip that holds a layer's effects, gain, switches, icon and
 * creator. Two strips belong to the rig's riff, and a third, the monitor, stands alone in the
 * engine. Tests change a strip through its parameter nodes or send it commands, then call Settle
 * so that the message has been handled before they look. Settings travel between strips by way of
 * stores, messages or preset files.
 */
#include "effects/DEffectBay.h"
#include "foundation/ScopeGuard.h"
#include "foundation/UserAccount.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "foundation/parameters/DControlFloatNode.h"
#include "support/TestEnvironment.h"
#include "support/foundation/AudioThreadWatch.h"
#include "support/foundation/MessageRecorder.h"
#include "support/riffs/RecorderRig.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

using testing::ElementsAre;

class LayerBay : public testing::Test, protected RecorderRig {
protected:
    // The path must name an existing node of this type below the strip, as the result is
    // dereferenced without a check. The same holds for Knob.
    static DControlStringNode& Text(const DNode& strip, std::string_view path)
    {
        return *strip.FindNode<DControlStringNode>(path);
    }

    static DControlFloatNode& Knob(const DNode& strip, std::string_view path)
    {
        return *strip.FindNode<DControlFloatNode>(path);
    }

    // Sends the command as a message from the strip to itself and waits until it is done, so that
    // callers may check its effect at once.
    void Command(DRiffLayerBay& strip, const char* command)
    {
        strip.SendMessage(&strip, MakeCommand(command));
        Settle();
    }

    void SetEcho(DRiffLayerBay& strip, float feedback)
    {
        // The switch reads the other way round from its name: with bypass on, the effect is
        // working, and IsBypassed returns false.
        Text(strip, "Echo.bypass").SetValue(kSwitchOn);
        Knob(strip, "Echo.feedback").SetValue(feedback);
        Settle();
    }

    struct Mixing {
        DStereoMixerBay& mixer;
        DStereoMixerChannel& channel;
    };

    /// The monitor strip, fed a steady level, into a mixer channel that it is not yet given.
    Mixing MixTheMonitor()
    {
        // The mixer's ports bear the name given to AddChannel, mlyr followed by Left, Right or
        // Gain, so the channel is added before anything is connected to them.
        auto& mixer = engine.Add<DStereoMixerBay>("rs");
        DStereoMixerChannel& channel = *mixer.GetChannel(mixer.AddChannel("mlyr", true));
        engine.ConnectInput("mlyr", "inputLeft", "inputRight");
        engine.Engine().Connect("mlyr", "outputLeft", "rs", "mlyrLeft");
        engine.Engine().Connect("mlyr", "outputRight", "rs", "mlyrRight");
        engine.Engine().Connect("mlyr", "gainout", "rs", "mlyrGain");
        engine.ConnectOutput("rs", "MixLeft", "MixRight");
        engine.SetInput(StereoSignal::Constant(100, 0.5f, 0.5f), true);
        return {mixer, channel};
    }

    // These references rely on the rig, a base class, being built before the members.
    DRiffLayerBay& layer = *riff.GetLayer(0);
    DRiffLayerBay& other = *riff.GetLayer(1);
    // The monitor is added to the engine directly, so the riff does not list it among its layers.
    DRiffLayerBay& monitor = engine.Add<DRiffLayerBay>("mlyr", 0, false);
};

TEST_F(LayerBay, ChainsItsEffectsInSignalOrder)
{
    std::vector<std::string> chain;
    // Follows the audio from bay to bay: the second export of each leads to its first destination,
    // whose bay is the next link. The walk ends where a destination belongs to no bay. A port that
    // leads nowhere makes at() throw, which fails the test.
    for (DPort* port = layer.FindNode<DBay>("AutoGain")->Exports()[1]; port;) {
        chain.push_back(port->Bay()->Name());
        const DBay* next = port->Destinations().at(0)->Bay();
        port = next ? next->Exports()[1] : nullptr;
    }
    EXPECT_THAT(chain, ElementsAre("AutoGain", "AutoWah", "Overdrive", "Eq", "Compressor", "Panner", "Modulator",
                                   "Echo", "Reverb"));
    EXPECT_EQ(monitor.FindChild("AutoGain"), nullptr);
}

TEST_F(LayerBay, GainMuteSoloAndMetersActOnItsMixerChannel)
{
    const auto [mixer, channel] = MixTheMonitor();
    // Takes the last of 4096 frames, well after the moment at which a setting changed.
    const auto level = [&] { return Advance(4096).left.back(); };

    // Muted before it has a channel: the silence below shows that SetMixerChannel hands over the
    // state the strip already has.
    monitor.SetMute(true);
    monitor.SetMixerChannel(&mixer, &channel);
    EXPECT_EQ(level(), 0);

    Text(monitor, "mute").SetValue(kSwitchOff);
    Text(monitor, "solo").SetValue(kSwitchOn);
    const float full = level();
    EXPECT_GT(full, 0.3f);
    EXPECT_GT(Knob(monitor, "meterLeft").GetValue(), 0.3f);
    EXPECT_EQ(mixer.GetSoloCount(), 1);

    Knob(monitor, "gain.gain").SetValue(0.5f);
    // Compared with the measured level and not with the input of 0.5, so that the gain alone is
    // judged, whatever else scales the signal on its way.
    EXPECT_NEAR(level(), full / 2, 1e-4);
}

// The window's meters fall unless they hear the level again.
TEST_F(LayerBay, ItsMetersAreToldASteadyLevelAgainAndSilenceOnce)
{
    const auto [mixer, channel] = MixTheMonitor();
    monitor.SetMixerChannel(&mixer, &channel);
    auto* view = engine.App().MakeChild<MessageRecorder>("view");
    Knob(monitor, "meterLeft").AddObserver(view);
    constexpr int kBlocks = 8;
    const int64_t blocks = kBlocks * engine.BlockFrames();

    // The first run lets the meter reach its steady value. Only the second is counted, and it must
    // bring one message for each of its 8 blocks, though the value no longer changes.
    Advance(blocks);
    view->Clear();
    Advance(blocks);
    EXPECT_EQ(view->Count(kMsgValueChanged), kBlocks);

    Text(monitor, "mute").SetValue(kSwitchOn);
    // The fall to zero is reported during this run, which is why the recorder is cleared again
    // before the silence is counted.
    Advance(blocks);
    EXPECT_EQ(Knob(monitor, "meterLeft").GetValue(), 0.0f);
    view->Clear();
    Advance(blocks);
    EXPECT_EQ(view->Count(kMsgValueChanged), 0u);
}

TEST_F(LayerBay, AsksItsRiffToDeleteOrDuplicateUnlessLocked)
{
    layer.SetLocked(true);
    for (DRiffLayerBay* strip : {&layer, &other, &monitor})
        for (const char* command : {kCmdDeleteLayer, kCmdDuplicateLayer})
            Command(*strip, command);
    // The lock holds back deletion only: the locked layer 0 is still duplicated, while layer 1
    // does both. The monitor accepts the same commands but asks the riff for nothing.
    EXPECT_THAT(riff.events, ElementsAre("duplicated 0", "deleted 1", "duplicated 1"));
}

TEST_F(LayerBay, StoresCarryTheInsertsAloneToAnotherStrip)
{
    SetEcho(layer, 0.5f);
    Knob(layer, "gain.gain").SetValue(0.25f);
    Command(layer, kCmdEffectStoreA);
    // Keeps the untouched effects of the other strip in B, so that loading B later can show that
    // everything which A switched on is off again.
    Command(other, kCmdEffectStoreB);

    Command(other, kCmdEffectLoadA);
    EXPECT_FALSE(other.FindNode<DEffectBay>("Echo")->IsBypassed());
    EXPECT_FLOAT_EQ(Knob(other, "Echo.feedback").GetValue(), 0.5f);
    // The source's gain was 0.25 when it was stored, so a gain still at 1 proves that the store
    // leaves it out.
    EXPECT_EQ(Knob(other, "gain.gain").GetValue(), 1);

    Command(other, kCmdEffectLoadB);
    EXPECT_TRUE(other.AreAllEffectsBypassed());
}

TEST_F(LayerBay, TheMonitorReportsChangesAndHandsOnItsWholeSound)
{
    MessageRecorder application("watcher");
    monitor.SetEnabled(true);
    monitor.ObserveEffectParameters();
    Settle();
    // The observer joins only after observing has begun and settled, so that what it hears comes
    // from the change that follows.
    monitor.AddObserver(&application);
    Knob(monitor, "Echo.feedback").SetValue(0.1f);
    Settle();
    ASSERT_NE(application.Last(kMsgValueChanged), nullptr);
    EXPECT_EQ(application.Last(kMsgValueChanged)->StringOr(monitor.Path()), "fxchanged");

    SetEcho(monitor, 0.2f);
    monitor.GetIconNode()->SetValue("Bass.png");
    Knob(monitor, "gain.gain").SetValue(0.25f);
    // The values are written under the prefix PRESET and not under the monitor's own path, which
    // is what lets another strip read them as its own.
    const DMessagePtr settings = MakeMessage();
    monitor.WriteLayerSettings(settings, true, true);
    layer.ReadLayerSettings(settings);

    EXPECT_EQ(settings->StringOr("PRESET.Echo.bypass"), "on");
    EXPECT_EQ(layer.GetIconNode()->GetValue(), "Bass.png");
    EXPECT_FLOAT_EQ(Knob(layer, "gain.gain").GetValue(), 0.25f);
    EXPECT_FLOAT_EQ(Knob(layer, "Echo.feedback").GetValue(), 0.2f);

    // After Suspend nothing is written at all, so a strip that reads this message would keep its
    // sound.
    monitor.Suspend();
    const DMessagePtr suspended = MakeMessage();
    monitor.WriteLayerSettings(suspended, false, true);
    EXPECT_TRUE(suspended->Items().empty());
}

TEST_F(LayerBay, PresetsAreSavedChosenAndReloaded)
{
    // A preset is a file, which the audio thread that hears of the choice leaves to the main thread.
    const AudioThreadWatch watch;
    // No effect is on yet, so there is nothing to save, and not even the folder for it is created.
    layer.SaveEffectPreset("Dry", "Nothing");
    EXPECT_FALSE(DPath::Exists(GetExportPresetsFolder() + "Nothing"));

    SetEcho(layer, 0.6f);
    layer.SaveEffectPreset("Slap", "Song");
    // Saving writes to the export folder, while choices are looked up by name in the effect
    // presets folder, hence the copy.
    ASSERT_TRUE(DPath::Copy(GetExportPresetsFolder() + "Song/Slap.fgp", GetEffectPresetsFolder()));
    // The node works as a menu: it returns to "Select..." whether or not the preset was found. A
    // missing one leaves the sound as it was, so the feedback is 0.6 both times.
    for (const char* choice : {"Slap", "Missing"}) {
        Text(other, "effectpresets").SetValue(choice);
        Settle();
        EXPECT_EQ(Text(other, "effectpresets").GetValue(), "Select...");
        EXPECT_FLOAT_EQ(Knob(other, "Echo.feedback").GetValue(), 0.6f);
    }
    // The monitor has chosen no preset itself. Reload gives it the one chosen on the other strip,
    // so the strips share that memory.
    Command(monitor, kCmdEffectReload);
    EXPECT_FLOAT_EQ(Knob(monitor, "Echo.feedback").GetValue(), 0.6f);

    // Saving and opening need the application: the first command hands it the strip's settings,
    // the second tells it which strip asked.
    Command(layer, kCmdSaveEffectPreset);
    EXPECT_EQ(engine.AppMessages().Last(kMsgCommand)->StringOr("PRESET.Echo.bypass"), "on");
    Command(layer, kCmdOpenEffectPreset);
    EXPECT_EQ(engine.AppMessages().Last(kMsgCommand)->GetNode(kKeyLayer), &layer);
}

TEST_F(LayerBay, AloneALayerKeepsItsOriginalCreatorButNotTheirPicture)
{
    EXPECT_EQ(layer.GetCreator(), DCollaboration::Current()->SignedInUserName());
    const std::string path = layer.Path();
    // Neither creator field names anyone, so the original creator comes from the user in the
    // icon's address. The layer itself goes to the local account, and the picture is replaced by
    // the default icon.
    layer.ReadMeta(MakeMessage(kMsgReadMeta, {{path + ".title", "Solo"},
                                              {path + ".creator", "none"},
                                              {path + ".originalcreator", "none"},
                                              {path + ".icon", "http://host/?user=mia"}}));
    EXPECT_EQ(layer.GetOriginalCreator(), "mia");
    EXPECT_EQ(layer.GetCreator(), AccountName());
    EXPECT_EQ(layer.GetIconNode()->GetValue(), "Guitar_Rhythm.png");
}

TEST_F(LayerBay, InASessionItShowsItsCreatorAndSharesItsSettings)
{
    MessageRecorder bridge("bridge");
    SetActiveRiffBridge(&bridge);
    // Clears the global pointer on each way out, a failed ASSERT included. Being declared after
    // the bridge, it runs before the bridge is destroyed.
    const ScopeGuard leave([] { SetActiveRiffBridge(nullptr); });

    // The riff is added once the bridge is active, so that its layers begin life inside the
    // session.
    DRiffLayerBay& shared = *AddRiff("riff3").GetLayer(0);
    EXPECT_EQ(shared.GetIconNode()->GetValue(), "none");
    shared.SetCreator("mia");
    const DMessagePtr saved = MakeMessage();
    shared.WriteMeta(saved);
    EXPECT_EQ(saved->StringOr(shared.Path() + ".originalcreator"), "mia");
    EXPECT_EQ(saved->StringOr(shared.Path() + ".icon"), ".net.path.usericon.mia");

    const DMessagePtr preset = MakeMessage(kMsgData, {{"PRESET.icon", "Bass.png"}, {"PRESET.Echo.bypass", "on"}});
    monitor.ReadLayerSettings(preset);
    shared.ReadLayerSettings(preset);
    Settle();
    // Both strips read the preset, but only the shared one tells the bridge. Its message bears the
    // layer's own path in place of PRESET and omits the icon, which in a session shows the
    // creator.
    ASSERT_EQ(bridge.Count(kMsgLayerSettings), 1u);
    EXPECT_EQ(bridge.Last(kMsgLayerSettings)->ToMetaText(),
              MakeMessage(kMsgData, {{shared.Path() + ".Echo.bypass", "on"}})->ToMetaText());
}

} // namespace
} // namespace marrowfen::test
