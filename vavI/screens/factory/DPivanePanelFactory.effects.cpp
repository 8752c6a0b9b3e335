// The effect editor. Its panels are bound to a layer strip.

#include "screens/factory/DPivanePanelFactory.h"

#include "controls/DLabel.h"
#include "controls/DSweepMeter.h"
#include "controls/selectors/DSelectorPanelView.h"
#include "controls/selectors/DSelectorView.h"
#include "screens/ScreensMessages.h"
#include "screens/factory/PanelBindings.h"

namespace marrowfen {

using namespace bindings;

namespace {

// A tab selects the panel that has its value for a name.
constexpr const char* kWahPanel = DPivanePanelFactory::kFirstEffectPanel;
constexpr char kOverdrivePanel[] = "od";
constexpr char kModulatorPanel[] = "mod";
constexpr char kDelayPanel[] = "dly";
constexpr char kReverbPanel[] = "rev";
constexpr char kCompressorPanel[] = "cmp";
constexpr char kEqPanel[] = "eq";

// Steps are numbered from 0 on both sides: "seq0" belongs to "AutoWah.seq0" and "seq7" to
// "AutoWah.seq7".
constexpr Series kWahSteps{.count = 8, .firstControl = 0, .firstNode = 0};
// Taps are numbered from 1 on the panel and from 0 in the paths: "DelayTime1" belongs to
// "Echo.delay0" and "DelayTime4" to "Echo.delay3".
constexpr Series kEchoTaps{.count = 4, .firstControl = 1, .firstNode = 0};

} // namespace

// Lays out the editor with the tab bar on top, the preset panel below it on the left and the
// effect panels to the right of that. Each position depends on the size of what was placed before,
// so the bar comes first, then the presets, then the effects.
void DPivanePanelFactory::CreateEffectView(DSelectorView& editor, bool withBar, bool withPluginTab)
{
    // The editor takes over the panel, and the plain pointer is kept to measure it below. Being
    // added first also gives it index 0.
    const DView* first = editor.AddSelectableView(CreateWahPanel());
    editor.AddSelectableView(CreateOverdrivePanel());
    editor.AddSelectableView(CreateModulatorPanel());
    editor.AddSelectableView(CreateDelayPanel());
    editor.AddSelectableView(CreateReverbPanel());
    editor.AddSelectableView(CreateCompressorPanel());
    editor.AddSelectableView(CreateEqPanel());

    // Without a bar the panels start at the upper edge.
    float top = 0;
    if (withBar) {
        DView* bar = editor.SetSelectorBar(CreateEffectSelector(withPluginTab));
        bar->SetPosition(kTabBarPosition);
        top = bar->Frame().height;
    }

    DView* presets = editor.SetContentView(CreateEffectPresetPanel());
    presets->SetPosition({0, top});
    // The effect area is measured by the first panel alone, so the others are expected to fit its
    // size. If the bar is 30 high, the presets 200 wide and the first panel 600 by 100, the editor
    // becomes 800 by 130 and the effect panels lie at 200, 30.
    editor.SetSize(presets->Frame().width + first->Frame().width, top + first->Frame().height);
    editor.Select(0);
    // The effect panels share one place, since the selector shows one of them at a time.
    for (DView* panel : editor.SelectableViews())
        panel->SetPosition({presets->Frame().width, top});
}

// Tabs find their panels by name and not by index, so the two orders may differ: EQ is the third
// of the effect tabs, but its panel is the last one added.
std::unique_ptr<DSelectorPanelView> DPivanePanelFactory::CreateEffectSelector(bool withPluginTab)
{
    auto bar = MakeSelectorBar("effectselector", "<this>~EffectView.SelectedView");
    // The plug-in belongs to the application and not to a layer strip, hence its full paths from
    // ".app", where the effects below have relative ones. Its value "none" is the name of no
    // effect panel.
    if (withPluginTab) {
        bar->SetChoicePath(".app.lb.AMP.plugin");
        bar->AddMenuButton("AMP", "none", ".app.lb.AMP.bypass");
    }
    bar->AddButton("FILTER", kWahPanel, "AutoWah.bypass");
    bar->AddButton("SHAPER", kOverdrivePanel, "Overdrive.bypass");
    bar->AddButton("EQ", kEqPanel, "Eq.bypass");
    bar->AddButton("COMPRESSOR", kCompressorPanel, "Compressor.bypass");
    bar->AddButton("MODULATOR", kModulatorPanel, "Modulator.bypass");
    bar->AddButton("DELAY", kDelayPanel, "Echo.bypass");
    bar->AddButton("REVERB", kReverbPanel, "Reverb.bypass");
    return bar;
}

std::unique_ptr<DPanelView> DPivanePanelFactory::CreateEffectPresetPanel()
{
    auto panel = MakePanel("effectpreset", "effects_presets.zip");
    // As in the backing instruments' preset panel, the list alone has a node, and the rest are
    // commands sent on release.
    Bind(*panel, {
                     {"LoadA", kPanelTarget, Command(kCmdEffectLoadA, Acts::OnRelease)},
                     {"LoadB", kPanelTarget, Command(kCmdEffectLoadB, Acts::OnRelease)},
                     {"Load", kPanelTarget, Command(kCmdOpenEffectPreset, Acts::OnRelease)},
                     {"Presets", "effectpresets", Menu('/', false)},
                     {"ReloadPrevious", kPanelTarget, Command(kCmdEffectReload, Acts::OnRelease)},
                     {"Save", kPanelTarget, Command(kCmdSaveEffectPreset, Acts::OnRelease)},
                     {"StoreA", kPanelTarget, Command(kCmdEffectStoreA, Acts::OnRelease)},
                     {"StoreB", kPanelTarget, Command(kCmdEffectStoreB, Acts::OnRelease)},
                 });
    return panel;
}

std::unique_ptr<DPanelView> DPivanePanelFactory::CreateWahPanel()
{
    auto panel = MakePanel(kWahPanel, "brisle.zip");
    Bind(*panel, {
                     {"bandwidth", "AutoWah.bandwidth", Knob()},
                     {"control", "AutoWah.controlmode", SwitchKnob()},
                     {"filter", "AutoWah.filtermode", SwitchKnob()},
                 });
    // Eight lights watch one node, and each has its own value for being lit. The controls count
    // from 0 and the values from 1, so "i0" is lit by "1" and "i7" by "8". The light "i0" thus
    // goes with the knob "seq0". Adding the character to a std::string joins them as text.
    for (int step = 0; step < kWahSteps.count; ++step)
        panel->AddIndicator('i' + std::to_string(step), "AutoWah.stepindicator", std::to_string(step + 1), kNoValue);
    Bind(*panel, {
                     {"range", "AutoWah.range", Knob()},
                     {"sensitivity", "AutoWah.sensitivity", Knob()},
                 });
    BindSeries(*panel, kWahSteps, {{"seq#", "AutoWah.seq#", Knob()}});
    // The three step buttons share the node "AutoWah.steps", and each stands for one of its
    // values, so choosing one replaces the other.
    Bind(*panel, {
                     {"speed", "AutoWah.speed", Knob()},
                     {"speedtemposync", "AutoWah.speed.temposync", Toggle()},
                     {"stepseight", "AutoWah.steps", Choice("eight")},
                     {"stepsfour", "AutoWah.steps", Choice("four")},
                     {"stepssix", "AutoWah.steps", Choice("six")},
                 });
    return panel;
}

std::unique_ptr<DPanelView> DPivanePanelFactory::CreateOverdrivePanel()
{
    auto panel = MakePanel(kOverdrivePanel, "gorsan.zip");
    SetPanelLabelFont(*panel, DLabel::kAlignCentre);
    // The numbers 1, 2 and 3 on the panel are the low, middle and high bands. Three bands have two
    // crossovers, and the upper one goes by different names: "MidCrossOverFrequency" on the panel
    // is "HighCrossoverFreq" in the effect. The drive and level paths end in the same name twice
    // because the value is a child of a node with its own name, so neither part can be dropped.
    Bind(*panel, {
                     {"Comp1", "Overdrive.LowCompression", Knob()},
                     {"Comp2", "Overdrive.MidCompression", Knob()},
                     {"Comp3", "Overdrive.HighCompression", Knob()},
                     {"Drive1", "Overdrive.LowDrive.LowDrive", Knob()},
                     {"Drive2", "Overdrive.MidDrive.MidDrive", Knob()},
                     {"Drive3", "Overdrive.HighDrive.HighDrive", Knob()},
                     {"Level1", "Overdrive.LowLevel.LowLevel", Knob()},
                     {"Level2", "Overdrive.MidLevel.MidLevel", Knob()},
                     {"Level3", "Overdrive.HighLevel.HighLevel", Knob()},
                     {"LoCrossOverFrequency", "Overdrive.LowCrossoverFreq", Knob()},
                     {"MidCrossOverFrequency", "Overdrive.HighCrossoverFreq", Knob()},
                     {"Power1", "Overdrive.LowDistortionOn", Toggle()},
                     {"Power2", "Overdrive.MidDistortionOn", Toggle()},
                     {"Power3", "Overdrive.HighDistortionOn", Toggle()},
                     {"Shape1", "Overdrive.LowDistortionShape", TextList()},
                     {"Shape2", "Overdrive.MidDistortionShape", TextList()},
                     {"Shape3", "Overdrive.HighDistortionShape", TextList()},
                 });
    return panel;
}

std::unique_ptr<DPanelView> DPivanePanelFactory::CreateModulatorPanel()
{
    auto panel = MakePanel(kModulatorPanel, "whorlan.zip");
    // Sets the font directly because SetPanelLabelFont has a fixed size, and this panel's labels
    // use that of a text box.
    panel->SetLabelFont(DLabel::kAlignCentre, true, kPanelFont, kSizeOfTextBox, kLabelColor);
    // The tempo switch is a child of the speed node, so "Modulator.speed" has both a value of its
    // own and something below it.
    Bind(*panel, {
                     {"depth", "Modulator.depth", Knob()},
                     {"effect", "Modulator.effect", TextList()},
                     {"range", "Modulator.range", Knob()},
                     {"shape", "Modulator.shape", TextList()},
                     {"speed", "Modulator.speed", Knob()},
                     {"sweep_o_meter", "Modulator.sweepmeter", Custom<DSweepMeter>()},
                     {"temposync", "Modulator.speed.temposync", Toggle()},
                 });
    return panel;
}

std::unique_ptr<DPanelView> DPivanePanelFactory::CreateDelayPanel()
{
    auto panel = MakePanel(kDelayPanel, "tapfold.zip");
    Bind(*panel, {{"Damping", "Echo.damping", Knob()}});
    // Every tap has its own time, level and tempo switch, while damping, feedback and mix are
    // single knobs for the whole effect. In the switch's path the number stands in the middle:
    // "TempoSync2" belongs to "Echo.delay1.temposync".
    BindSeries(*panel, kEchoTaps, {{"DelayTime#", "Echo.delay#", Knob()}});
    Bind(*panel, {{"Feedback", "Echo.feedback", Knob()}});
    BindSeries(*panel, kEchoTaps, {{"Level#", "Echo.level#", Knob()}});
    Bind(*panel, {{"Mix", "Echo.mix.mix", Knob()}});
    BindSeries(*panel, kEchoTaps, {{"TempoSync#", "Echo.delay#.temposync", Toggle()}});
    return panel;
}

std::unique_ptr<DPanelView> DPivanePanelFactory::CreateReverbPanel()
{
    auto panel = MakePanel(kReverbPanel, "vastmere.zip");
    // The text box size again, so the shared helper does not serve here either.
    panel->SetLabelFont(DLabel::kAlignCentre, true, kPanelFont, kSizeOfTextBox, kLabelColor);
    Bind(*panel, {
                     {"Damping", "Reverb.damping", Knob()},
                     {"Mix", "Reverb.mix", Knob()},
                     {"ReverbType", "Reverb.reverbtype", TextList()},
                     {"Size", "Reverb.size", Knob()},
                 });
    return panel;
}

std::unique_ptr<DPanelView> DPivanePanelFactory::CreateCompressorPanel()
{
    auto panel = MakePanel(kCompressorPanel, "holdfast.zip");
    // The meter's six marks lie closer together towards the top: the gaps from -48 up to 0 are 24,
    // 12, 6, 3 and 3. Two knobs have other names than their nodes: "Compression" sets the
    // threshold and "Slope" the ratio.
    Bind(*panel, {
                     {"Meter", "Compressor.meter", Meter({{-48, -24, -12, -6, -3, 0}, 0.2f, 0.05f})},
                     {"Attack", "Compressor.attack", Knob()},
                     {"Compression", "Compressor.threshold", Knob()},
                     {"Release", "Compressor.release", Knob()},
                     {"Slope", "Compressor.ratio", Knob()},
                 });
    return panel;
}

std::unique_ptr<DPanelView> DPivanePanelFactory::CreateEqPanel()
{
    auto panel = MakePanel(kEqPanel, "tonewell.zip");
    // The five frequencies are switch knobs and the three gains are plain ones. The two cuts have
    // a frequency but no gain, so "HiCut" and "LowCut" have no partner, unlike "Hi", "Low" and
    // "Mid".
    Bind(*panel, {
                     {"Hi", "Eq.HighShelfFreq", SwitchKnob()},
                     {"HiCut", "Eq.HighCutFreq", SwitchKnob()},
                     {"HighGain", "Eq.HighShelfGain", Knob()},
                     {"Low", "Eq.LowShelfFreq", SwitchKnob()},
                     {"LowCut", "Eq.LowCutFreq", SwitchKnob()},
                     {"LowGain", "Eq.LowShelfGain", Knob()},
                     {"Mid", "Eq.PeakFreq", SwitchKnob()},
                     {"MidGain", "Eq.PeakGain", Knob()},
                 });
    return panel;
}

} // namespace marrowfen
