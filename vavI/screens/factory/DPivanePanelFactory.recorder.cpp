// The riff recorder, its layers, and the input.

#include "screens/factory/DPivanePanelFactory.h"

#include "controls/DNestedPopupLabel.h"
#include "controls/DScalableSpinner.h"
#include "controls/DTextControl.h"
#include "controls/selectors/DSelectorPanelView.h"
#include "engine/transport/DTransportNode.h"
#include "foundation/files/DPath.h"
#include "foundation/parameters/ParameterKeys.h"
#include "screens/ScreensMessages.h"
#include "screens/factory/PanelBindings.h"
#include "screens/riff/DRiffLayerPanelView.h"
#include "screens/riff/DRiffScreen.h"
#include "screens/riff/DRiffTimeline.h"

namespace marrowfen {

using namespace bindings;

namespace {

constexpr char kRiffRecorderArchive[] = "riff_recorder.zip";
constexpr char kRiffScreenPath[] = "<this>~riffrecorder.LayerView";
constexpr char kShownTabPath[] = "<this>~riffrecorder.LayerView.SelectedView";
constexpr char kLayerPanelPath[] = "<this>~rifflayerpanel";
// The tempo node holds thousandths: a spinner that shows 120 stands for 120000 in the node.
constexpr float kTempoUnitsPerBeat = 1000;
constexpr DPoint kLayerTabBarPosition{1.5f, 5.5f};

// Has the signature of an Adder, so a table row can name it directly. The Spinner adder takes a
// scale but no list of values, so this control is put together by hand.
void AddNoteValueSpinner(DPanelView& panel, const std::string& control, const std::string& path)
{
    auto spinner = std::make_unique<DScalableSpinner>(control, panel.Resource(), panel.IndexOfControl(control));
    spinner->SetTargetPath(path);
    spinner->SetValues({2, 4, 8, 16});
    // Styled while the pointer is still held here: the move in the next step leaves it null.
    panel.ApplyLabelStyle(*spinner);
    panel.AddControl(std::move(spinner));
}

// What the input panel shows of the monitor layer, open or closed.
void BindMonitorLayer(DPanelView& panel)
{
    // Effects and EffectsShow share one node, so either button sets the same state, and
    // DPivaneMainView watches that node to open and close the effect editor. Hardware swaps the
    // two switch values: turning it on writes kSwitchOff.
    Bind(panel, {
                    {"MonitorIcon", ".app.lb.mlyr.icon", Icon(false)},
                    // The sound card does the monitoring when the application does not.
                    {"Hardware", ".app.inputmonitor", Button(kSwitchOff, kSwitchOn)},
                    {"Effects", kPathMonitorEffectEdit, Toggle()},
                    {"EffectsShow", kPathMonitorEffectEdit, Toggle()},
                    {"Gain", ".app.lb.mlyr.gain.gain", Knob()},
                    {"Pan", ".app.lb.mlyr.Panner.pan.pan", Knob()},
                    {"OutputMeterLeft", ".app.lb.mlyr.meterLeft", LevelMeter()},
                    {"OutputMeterRight", ".app.lb.mlyr.meterRight", LevelMeter()},
                });
}

} // namespace

// Gives null when the archive is not in the resource folder; DPivaneMainView then stacks its
// panels without a recorder. Bind uses the label style that the panel has at the time, hence two
// tables with a change of font between them.
std::unique_ptr<DPanelView> DPivanePanelFactory::CreateRiffRecorderPanel()
{
    if (!DPath::Exists(mResourceFolder + kRiffRecorderArchive))
        return nullptr;

    // The name is part of paths: the constants above and DPivaneMainView::RiffScreen reach the
    // layer view through it, so a rename has to be made in all of them.
    auto panel = MakePanel("riffrecorder", kRiffRecorderArchive);
    SetPanelLabelFont(*panel, DLabel::kAlignLeft);
    // Rows with a common path form a group in which each Choice writes only its own value: five
    // tabs on kShownTabPath, three modes on kPathLoopTransportMode.
    Bind(*panel, {
                     {"AutoMuteLayers", "automute", Toggle()},
                     {"SingleShotRecord", "oneshot", Toggle()},
                     {"DeleteAll", kRiffScreenPath, Command(kCmdDeleteAllLayers, Acts::OnRelease)},
                     {"UnSoloAll", kRiffScreenPath, Command(kCmdUnsoloAll, Acts::OnRelease)},
                     {"LayerScroll", "<this>~riffrecorder.LayerView.scrollalias", ScrollKnob()},
                     {"LayerView", kNoValue, Custom<DRiffScreen>()},
                     {"TimeLine", kPathLoopTransport, Custom<DRiffTimeline>()},
                     {"RiffName", "title", TitleLabel()},
                     {"RiffGain", "riffgain.riffgain", Knob()},
                     {"RiffNotes", "notes", Custom<DTextControl>()},
                     {"LayerSelect", kShownTabPath, Choice(kLayersTab)},
                     {"BackupsSelect", kShownTabPath, Choice(kBackupsTab)},
                     {"RiffEffectsSelect", kShownTabPath, Choice(kEffectsTab)},
                     {"JamlaceSelect", kShownTabPath, Choice(kJamlaceTab)},
                     {"HelpSelect", kShownTabPath, Choice(kHelpTab)},
                     {"Stop", kPathLoopTransportMode, Choice(kModeStop)},
                     {"Play", kPathLoopTransportMode, Choice(kModePlay)},
                     {"Record", kPathLoopTransportMode, Choice(kModeRecord)},
                     {"LeadIn", "leadin", Menu(kNoSubmenus, true)},
                     {"Arm", ".app.lb.junt.arm", Button("true", "false")},
                     {"SetTempo", ".app.lb.junt.settempo", Toggle()},
                 });
    SetPanelLabelFont(*panel, DLabel::kAlignCentre);
    // Length and Denom store the number as shown, with a scale of 1. Numer passes the function
    // itself as its adder, which limits it to 2, 4, 8 and 16.
    Bind(*panel, {
                     {"Tempo", "transport.tempo", Spinner(kTempoUnitsPerBeat)},
                     {"Length", "transport.length", Spinner(1)},
                     // A skin's names for these two are the other way round from what they show.
                     {"Denom", "transport.timesignumerator", Spinner(1)},
                     {"Numer", "transport.timesigdenominator", AddNoteValueSpinner},
                 });
    return panel;
}

// Made directly and not through MakePanel, since the caller gets the derived type. Paths such as
// mute and gain.gain name no particular layer, so one table serves whichever layer is the panel's
// target.
std::unique_ptr<DRiffLayerPanelView> DPivanePanelFactory::CreateRiffLayerPanel()
{
    auto panel = std::make_unique<DRiffLayerPanelView>(Resource(kRiffLayerArchive));
    // Effects and EffectsShow have separate nodes here, unlike the monitor layer's pair. Delete
    // and Duplicate act on the press, while the recorder's DeleteAll waits for the release.
    Bind(*panel, {
                     {"Delete", kLayerPanelPath, Command(kCmdDeleteLayer, Acts::OnPress)},
                     {"Duplicate", kLayerPanelPath, Command(kCmdDuplicateLayer, Acts::OnPress)},
                     {"UserImage", "icon", Icon(true)},
                     {"Effects", "fxedit", Toggle()},
                     {"EffectsShow", "<this>~rifflayerpanel.fxshow", Toggle()},
                     {"Info", "<this>~rifflayerpanel.infoshow", Toggle()},
                     {"Gain", "gain.gain", Knob()},
                     {"Mute", "mute", Toggle()},
                     {"Pan", "Panner.pan.pan", Knob()},
                     {"Solo", "solo", Toggle()},
                     {"Title", "title", TitleLabel()},
                     {"Lock", "lock", Toggle()},
                     {"LeftMeter", "meterLeft", LevelMeter()},
                     {"RightMeter", "meterRight", LevelMeter()},
                 });

    DSelectorPanelView* bar = panel->AddView(CreateEffectSelector(false));
    bar->SetDrawsBackdrop(false);
    bar->SetPosition(kLayerTabBarPosition);
    // The panel starts without its tabs; they appear only after a call of Show.
    bar->Hide();
    return panel;
}

// The monitor controls come from the table that the open panel uses too, so both have the same
// names and nodes, and DPivaneMainView hides this panel's meters, gain and pan while the other is
// open.
std::unique_ptr<DPanelView> DPivanePanelFactory::CreateInputPanel()
{
    auto panel = MakePanel("inputpanel", "input_monitor_closed.zip");
    SetPanelLabelFont(*panel, DLabel::kAlignLeft);
    Bind(*panel, {
                     {"InputLabel", ".app.inchannel", TextList()},
                     {"Stereo", ".app.stereo", Toggle()},
                     {"InputMeterLeft", ".app.lb.input.meterLeft", LevelMeter()},
                     {"InputMeterRight", ".app.lb.input.meterRight", LevelMeter()},
                 });
    // The box is narrow, and the two channels of a pair often differ only at the end of their names.
    if (auto* input = dynamic_cast<DNestedPopupLabel*>(panel->FindControl("InputLabel")))
        input->SetShortensPairs(true);
    BindMonitorLayer(*panel);
    Bind(*panel, {{"AudioSetup", kPathApp, Command(kCmdAudioSetup, Acts::OnPress)}});
    return panel;
}

// No label font is set, because BindMonitorLayer adds no labels.
std::unique_ptr<DPanelView> DPivanePanelFactory::CreateInputOpenPanel()
{
    auto panel = MakePanel("inputopenpanel", "input_monitor_open.zip");
    BindMonitorLayer(*panel);
    return panel;
}

} // namespace marrowfen
