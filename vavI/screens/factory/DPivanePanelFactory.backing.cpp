// The backing instruments. Their panels are bound to the current riff.

#include "screens/factory/DPivanePanelFactory.h"

#include "controls/DLabel.h"
#include "controls/selectors/DSelectorPanelView.h"
#include "riffs/DRiffBay.h"
#include "screens/ScreensMessages.h"
#include "screens/factory/PanelBindings.h"
#include "screens/riff/DDrumScreen.h"

namespace marrowfen {

using namespace bindings;

namespace {

// A tab selects the panel that has its value for a name.
constexpr char kDrummerPanel[] = "drummerpanel";
constexpr char kMetronomePanel[] = "metronomepanel";
constexpr char kReWirePanel[] = "rewirepanel";
constexpr char kRexPlayerPanel[] = "fourrexpanel";

// Channels are numbered from 1 both on the panel and in the paths: "gain1" belongs to
// "rewire.Gain1" and "gain4" to "rewire.Gain4".
constexpr Series kReWireChannels{.count = 4, .firstControl = 1, .firstNode = 1};
// Slots are numbered from 1 on the panel but from 0 in the paths, so "Gain1" belongs to
// "fourrex.gain0".
constexpr Series kRexSlots{.count = DRiffBay::kLoopSlots, .firstControl = 1, .firstNode = 0};

// Adds one button for each loop slot, with the same shift in numbers as the series above: for slot
// 0, "Clear1" sends the clear command with "0" at its end. The two numberings must stay in step,
// or a button would act on another slot than the knobs beside it. The commands go to the
// application, not to a node of the riff.
void AddSlotCommands(DPanelView& panel, const std::string& control, const std::string& command)
{
    for (int slot = 0; slot < kRexSlots.count; ++slot)
        panel.AddCommandButton(control + std::to_string(slot + 1), kPathApp, command + std::to_string(slot), true);
}

} // namespace

std::unique_ptr<DPanelView> DPivanePanelFactory::CreateDrummerPanel()
{
    auto panel = MakePanel(kDrummerPanel, "drummer.zip");
    // The font applies to labels added afterwards, so it is set before the controls are bound.
    SetPanelLabelFont(*panel, DLabel::kAlignCentre);
    Bind(*panel, {
                     {"Ambience", "drumbay.crossfade.fade", Knob()},
                     {"Gain", "drumbay.drummer.Gain", Knob()},
                     {"Intensity", "drumbay.drummer.Intensity", Knob()},
                     {"Part", "drumbay.Part", TextList()},
                     {"Screen", "drumbay.Screen", Custom<DDrumScreen>()},
                     {"Session", "drumbay.Drummer", Menu('.', true)},
                     {"Variation", "drumbay.drummer.Variation", Knob()},
                 });
    return panel;
}

std::unique_ptr<DPanelView> DPivanePanelFactory::CreateMetronomePanel()
{
    auto panel = MakePanel(kMetronomePanel, "metronome.zip");
    SetPanelLabelFont(*panel, DLabel::kAlignCentre);
    // The first name is the control's and the second the node's path, and they need not agree:
    // "Sound" is bound to "metronome.Part". Renaming one side does not call for renaming the
    // other.
    Bind(*panel, {
                     {"Gain", "metronome.Gain", Knob()},
                     {"Pan", "metronome.Pan", Knob()},
                     {"Sound", "metronome.Part", TextList()},
                     {"Tempolight", "metronome.TempoLight", Indicator("On", "Off")},
                 });
    return panel;
}

std::unique_ptr<DPanelView> DPivanePanelFactory::CreateReWirePanel()
{
    auto panel = MakePanel(kReWirePanel, "rewire.zip");
    SetPanelLabelFont(*panel, DLabel::kAlignCentre);
    // One row here stands for four controls, one for each channel, with the channel's number in
    // place of the "#" on both sides.
    BindSeries(*panel, kReWireChannels,
               {
                   {"gain#", "rewire.Gain#", Knob()},
                   {"mleft#", "rewire.meterleft#", LevelMeter()},
                   {"mright#", "rewire.meterright#", LevelMeter()},
                   {"rewirename#", "rewire.name#", Menu(kNoSubmenus, true)},
               });
    return panel;
}

std::unique_ptr<DPanelView> DPivanePanelFactory::CreateRexPlayerPanel()
{
    auto panel = MakePanel(kRexPlayerPanel, "rexplayer.zip");
    SetPanelLabelFont(*panel, DLabel::kAlignCentre);
    // The buttons cannot be rows of a series, since their slot number belongs at the end of a
    // command and not in a node's path.
    AddSlotCommands(*panel, "Clear", kCmdClearRex);
    BindSeries(*panel, kRexSlots, {{"Gain#", "fourrex.gain#", Knob()}});
    AddSlotCommands(*panel, "Open", kCmdOpenRex);
    BindSeries(*panel, kRexSlots,
               {
                   {"Pan#", "fourrex.pan#", Knob()},
                   {"RexName#", "fourrex.rexname#", Label()},
               });
    return panel;
}

std::unique_ptr<DSelectorPanelView> DPivanePanelFactory::CreateBackupSelector()
{
    auto bar = MakeSelectorBar("backupselector", "<this>~BackupsView.SelectedView");
    // The caption is free text, but the second argument must equal the name given to the panel,
    // because that is what the selection holds. The third ties the tab to the power node of its
    // own instrument, so a new instrument needs all three.
    bar->AddButton("STICKWELL", kDrummerPanel, "drumbay.drummer.power");
    bar->AddButton("METRONOME", kMetronomePanel, "metronome.power");
    bar->AddButton("REWIRE", kReWirePanel, "rewire.power");
    bar->AddButton("REX PLAYER", kRexPlayerPanel, "fourrex.power");
    return bar;
}

std::unique_ptr<DPanelView> DPivanePanelFactory::CreateBackupPresetPanel()
{
    auto panel = MakePanel("backuppreset", "backuppreset.zip");
    SetPanelLabelFont(*panel, DLabel::kAlignCentre);
    // Only the list of presets is bound to a node. The buttons send commands, and do so when they
    // are released.
    Bind(*panel, {
                     {"LoadA", kPanelTarget, Command(kCmdBackupLoadA, Acts::OnRelease)},
                     {"LoadB", kPanelTarget, Command(kCmdBackupLoadB, Acts::OnRelease)},
                     {"Load", kPanelTarget, Command(kCmdOpenBackupPreset, Acts::OnRelease)},
                     {"Presets", "backuppresets", Menu('/', false)},
                     {"ReloadPrevious", kPanelTarget, Command(kCmdBackupReload, Acts::OnRelease)},
                     {"Save", kPanelTarget, Command(kCmdSaveBackupPreset, Acts::OnRelease)},
                     {"StoreA", kPanelTarget, Command(kCmdBackupStoreA, Acts::OnRelease)},
                     {"StoreB", kPanelTarget, Command(kCmdBackupStoreB, Acts::OnRelease)},
                 });
    return panel;
}

} // namespace marrowfen
