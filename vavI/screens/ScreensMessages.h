#pragma once

#include "riffs/song/SongMessages.h"

namespace marrowfen {

// From a layer panel to its riff view.
inline constexpr int32_t kMsgLayerEffectsSwitched = 2317; ///< kKeyLayer and kKeyEffectsState.
inline constexpr int32_t kMsgLayerPanelChanged = 2319;

/// A riff view has its riff send this back (kKeyTarget is the view), to know that it has heard all the riff had to say.
inline constexpr int32_t kMsgRiffEcho = 2399;

/// The payload of a dragged layer: kKeyFullPath, kKeyLayerFileName, kKeyStartOffset, kKeyRiffLengthInSamples, the
/// layer's path under kKeyPath, and its saved values.
inline constexpr int32_t kMsgLayerDrag = 2323;

/// The payload of a dragged riff: one of kKeyDraggedRiff, kKeyCopiedRiff and kKeyMovedRiff.
inline constexpr int32_t kMsgRiffDrag = 2306;

// Commands to the application, from the song panel.
inline constexpr char kCmdNewSong[] = "newsong";
inline constexpr char kCmdOpenSong[] = "opensong";
inline constexpr char kCmdSaveSong[] = "savesong";
inline constexpr char kCmdSaveSongAs[] = "savesongas";
inline constexpr char kCmdMixSong[] = "mixsong";
inline constexpr char kCmdSongbeam[] = "songbeam";

// From the riff list.
inline constexpr char kCmdCopyRiff[] = "copyriff";
inline constexpr char kCmdDeleteRiff[] = "deleteriff";
inline constexpr char kCmdOpenRiff[] = "openriff";
inline constexpr char kCmdSaveRiff[] = "saveriff";

// From the other panels.
inline constexpr char kCmdAudioSetup[] = "audio setup";
inline constexpr char kCmdClearRex[] = "clearrex"; ///< Followed by the slot's number, from 0.
inline constexpr char kCmdOpenRex[] = "openrex";   ///< Likewise.
inline constexpr char kCmdWalkThrough[] = "walkthrough";

// From the tour.
inline constexpr char kCmdEndWalkThrough[] = "endwalkthrough";

// Commands to the riff screen, from the help panel.
inline constexpr char kCmdHelpIndex[] = "index";
inline constexpr char kCmdHelpMore[] = "more";
inline constexpr char kCmdHelpSelect[] = "helpselect"; ///< Followed by a blank and the page's number.

// Item keys.

inline constexpr char kKeyEffectsState[] = "state";
inline constexpr char kKeyRiffLengthInSamples[] = "rifflengthinsamples";

// Of a dragged riff.
inline constexpr char kKeyDraggedRiff[] = "dragriff"; ///< Out of a brick.
inline constexpr char kKeyCopiedRiff[] = "copyriff";  ///< The same with the secondary button.
inline constexpr char kKeyMovedRiff[] = "moveriff";   ///< Out of the song timeline.
inline constexpr char kKeyDragBrick[] = "dragbrick";

// Of a brick's request for a riff.
inline constexpr char kKeyBrickView[] = "brickview";
inline constexpr char kKeyCopyLayer[] = "copylayer";
inline constexpr char kKeyListColumn[] = "column";
inline constexpr char kKeyListRow[] = "row";

/// Of a value notice to the riff list: no brick is to wait for a riff any longer.
inline constexpr char kKeyClearAll[] = "clear_all";

/// Marks a command that the main window hands back to the application, once its own queue has been drained.
inline constexpr char kKeyDelayedOpen[] = "delayedopen";

// Node paths.
inline constexpr char kPathAbout[] = ".app.about"; ///< kAboutOn opens the about page.
inline constexpr char kPathInputMonitor[] = ".app.inputmonitor";
inline constexpr char kPathAmpPlugin[] = ".app.lb.AMP.plugin";
inline constexpr char kPathMainView[] = ".app.Fretgrove.winvu.pivanemainview";
inline constexpr char kPathStatus[] = ".app.status";
inline constexpr char kPathRiffList[] = "winvu.pivanemainview.rifflistview.RiffList"; ///< From the main window.
inline constexpr char kPathMonitorLayer[] = ".app.lb.mlyr";
inline constexpr char kPathMonitorEffectEdit[] = ".app.lb.mlyr.fxedit";

inline constexpr char kAboutOn[] = "On";
inline constexpr char kAboutOff[] = "Off";

// The views of the riff screen. Each name is also the value of "SelectedView" that shows it.
inline constexpr char kLayersTab[] = "layers";
inline constexpr char kBackupsTab[] = "BackupsView";
inline constexpr char kEffectsTab[] = "EffectView"; ///< Every effect editor has this name; its tab bar looks for it.
inline constexpr char kJamlaceTab[] = "jamlace";
inline constexpr char kHelpTab[] = "help";

} // namespace marrowfen
