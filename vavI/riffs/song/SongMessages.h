#pragma once

#include "riffs/RiffsMessages.h"

namespace marrowfen {

// Item keys of the riff switcher's messages.
inline constexpr char kKeyRiffMessage[] = "riffmsg"; ///< The saved values of a riff that is being added.
inline constexpr char kKeyRiffName[] = "riffname";
/// A std::shared_ptr<DRiffBay>, which keeps a riff that is outside the song alive for as long as the message is.
inline constexpr char kKeyRiffOwner[] = "riffowner";
inline constexpr char kKeyRiffUnshown[] = "unshown"; ///< An added riff that stays out of sight until it is selected.
inline constexpr char kKeyEditStart[] = "start";
inline constexpr char kKeyEditLength[] = "length";
inline constexpr char kKeyEditOffset[] = "offset";

// Commands to the riff switcher.
inline constexpr char kCmdPlayToggle[] = "playtoggle";
inline constexpr char kCmdRecordToggle[] = "recordtoggle";
inline constexpr char kCmdFastForward[] = "FastForward";
inline constexpr char kCmdRewind[] = "Rewind";
inline constexpr char kCmdUpdateLeadInList[] = "updateleadinlist";

/// To the application, also when the song's last riff has gone.
inline constexpr char kCmdNewRiff[] = "newriff";

// The choices of a riff's "leadin", between DRiffBay::kNoLeadIn and the titles of the other riffs.
inline constexpr char kLeadInMetronome[] = "Metronome";
inline constexpr char kLeadInDrummerPart[] = "Drummer Part";
inline constexpr char kLeadInDrummerCount[] = "Drummer Count";
/// The only choice of the song-layers riff.
inline constexpr char kLeadInNotAvailable[] = "Not Available";

// Node names and paths.
inline constexpr char kSongLayersRiffName[] = "TAPERIFF";
/// Stands for the switcher's path in the keys of a playlist that goes to or comes from a server.
inline constexpr char kServerSongPath[] = "song";
inline constexpr char kPathSwitcher[] = ".app.lb.rs";
inline constexpr char kPathLoopTransport[] = ".app.lb.rs.looptp";
inline constexpr char kPathLoopTransportMode[] = ".app.lb.rs.looptp.mode";
inline constexpr char kPathSongTransport[] = ".app.lb.rs.songtp";
inline constexpr char kPathCurrentRiffAlias[] = ".app.lb.rs.currentriffalias";

} // namespace marrowfen
