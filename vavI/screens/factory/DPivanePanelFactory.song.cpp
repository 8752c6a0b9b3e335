// The panels of the song and its riff list, and the help.

#include "screens/factory/DPivanePanelFactory.h"

#include "controls/DLabel.h"
#include "engine/transport/DTransportNode.h"
#include "screens/ScreensMessages.h"
#include "screens/factory/PanelBindings.h"
#include "screens/song/DRiffListView.h"
#include "screens/song/DSongLayersPanelView.h"
#include "screens/song/DSongTimeline.h"

namespace marrowfen {

using namespace bindings;

namespace {

constexpr int kSongBackdrop = 3;

// Has six marks against the twelve of LevelMeter, and lower settings for both movements: 0.3 and
// not 1 for the rise, 0.05 and not 0.3 for the fall.
Adder MasterMeter()
{
    return Meter({{-48, -24, -12, -6, -3, 0}, 0.3f, 0.05f});
}

// The page travels inside the command text, after a space: HelpTopic(2) sends kCmdHelpSelect
// followed by 2.
Adder HelpTopic(int page)
{
    return Command(std::string(kCmdHelpSelect) + ' ' + std::to_string(page), Acts::OnPress);
}

} // namespace

// The file commands wait for the release, while rew and fwd act on the press. Stop and play are
// not commands but two values of one mode node. DPivaneMainView takes its own width from this
// panel, so a wider archive widens the window.
std::unique_ptr<DPanelView> DPivanePanelFactory::CreateSongView()
{
    auto panel = MakePanel("songview", "song.zip");
    Bind(*panel, {
                     {"logo", kPathAbout, Button(kAboutOn, kAboutOff)},
                     {"new", kPathApp, Command(kCmdNewSong, Acts::OnRelease)},
                     {"open", kPathApp, Command(kCmdOpenSong, Acts::OnRelease)},
                     {"save", kPathApp, Command(kCmdSaveSong, Acts::OnRelease)},
                     {"save_as", kPathApp, Command(kCmdSaveSongAs, Acts::OnRelease)},
                     {"mix", kPathApp, Command(kCmdMixSong, Acts::OnRelease)},
                     {"songbeam", kPathApp, Command(kCmdSongbeam, Acts::OnRelease)},
                     {"rew", kPathSwitcher, Command(kCmdRewind, Acts::OnPress)},
                     {"stop", ".app.lb.rs.songtp.mode", Choice(kModeStop)},
                     {"play", ".app.lb.rs.songtp.mode", Choice(kModePlay)},
                     {"fwd", kPathSwitcher, Command(kCmdFastForward, Acts::OnPress)},
                     {"songtimeline", kPathSwitcher, Custom<DSongTimeline>()},
                     {"gain", ".app.lb.mastergain.mastergain", Knob()},
                     // A skin's two meters are named the other way round from what they show.
                     {"meterright", ".app.lb.rs.meterLeft", MasterMeter()},
                     {"meterleft", ".app.lb.rs.meterRight", MasterMeter()},
                 });
    panel->SetBackdropIndex(kSongBackdrop);
    return panel;
}

// The scroll knob finds the list by a path made of the panel's name and the name in the RiffList
// row, so a change to either must be repeated in that path.
std::unique_ptr<DPanelView> DPivanePanelFactory::CreateRiffListView()
{
    auto panel = MakePanel("rifflistview", "riff_list.zip");
    Bind(*panel, {
                     {"RiffList", kPathSwitcher, Custom<DRiffListView>()},
                     {"ScrollKnob", "<this>~rifflistview.RiffList.verticalscroller", ScrollKnob()},
                     {"delete", kPathApp, Command(kCmdDeleteRiff, Acts::OnRelease)},
                     {"Duplicate", kPathApp, Command(kCmdCopyRiff, Acts::OnRelease)},
                     {"create", kPathApp, Command(kCmdNewRiff, Acts::OnRelease)},
                     {"import", kPathApp, Command(kCmdOpenRiff, Acts::OnRelease)},
                     {"export", kPathApp, Command(kCmdSaveRiff, Acts::OnRelease)},
                 });
    return panel;
}

// Both toggles override the default of Toggle and act on the release.
std::unique_ptr<DSongLayersPanelView> DPivanePanelFactory::CreateSongLayersPanel()
{
    auto panel = std::make_unique<DSongLayersPanelView>(Resource("song_layers.zip"));
    Bind(*panel, {
                     {"Mute", ".app.lb.rs.tapemute", Toggle(Acts::OnRelease)},
                     {"Solo", ".app.lb.rs.tapesolo", Toggle(Acts::OnRelease)},
                 });
    return panel;
}

// Gives the archive's resource alone; no panel is made and no controls are bound here.
DPanelResourcePtr DPivanePanelFactory::RiffBrickResource()
{
    return Resource("riffbrick.zip");
}

// The panel's name is the constant that the recorder's HelpSelect button writes to the selected
// view, so the two must go on sharing it. The page commands go to the panel's target, not to the
// application.
std::unique_ptr<DPanelView> DPivanePanelFactory::CreateHelpPanel()
{
    auto panel = MakePanel(kHelpTab, "help.zip");
    // Comes before Bind, which gives the version label the style present at that moment.
    panel->SetLabelFont(DLabel::kAlignLeft, false, "ZiduMedium", kSizeOfTextBox, kLabelColor);
    // Page numbers do not follow the order of the rows: SongLayers is 8 and stands between 4 and
    // 5. Moving a row is harmless to them, but renumbering the help pages means changing them
    // here.
    Bind(*panel, {
                     {"more", kPanelTarget, Command(kCmdHelpMore, Acts::OnPress)},
                     {"index", kPanelTarget, Command(kCmdHelpIndex, Acts::OnPress)},
                     {"QuickStart", kPanelTarget, HelpTopic(2)},
                     {"AudioSetup", kPanelTarget, HelpTopic(3)},
                     {"RiffsAndSongs", kPanelTarget, HelpTopic(4)},
                     {"SongLayers", kPanelTarget, HelpTopic(8)},
                     {"Effects", kPanelTarget, HelpTopic(5)},
                     {"Songbeam", kPanelTarget, HelpTopic(6)},
                     {"Jamlace", kPanelTarget, HelpTopic(7)},
                     {"Support", kPanelTarget, HelpTopic(9)},
                     {"About", kPanelTarget, HelpTopic(10)},
                     {"version", ".version", Label()},
                 });
    return panel;
}

} // namespace marrowfen
