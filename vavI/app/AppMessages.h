#pragma once

#include <cstdint>

namespace marrowfen {

// Message codes that only the application sends or receives. The rest belong to the folders that send them.

inline constexpr int32_t kMsgCommandLineFile = 259; ///< kKeyCommandLine.
inline constexpr int32_t kMsgStartPing = 1298;
inline constexpr int32_t kMsgPublishingFailed = 1299;
inline constexpr int32_t kMsgReWireStillOpen = 1300;
/// From the device watch: the device that the audio waits for is there. kKeyDeviceName.
inline constexpr int32_t kMsgAudioDeviceBack = 1301;
/// From the audio thread, which builds no title: the song has been changed since it was saved.
inline constexpr int32_t kMsgTitleOutdated = 1302;

/// The application's command to itself after a failed load: kKeyReason, and kKeySongIsReplaced.
inline constexpr char kCmdSongFailed[] = "songfailed";

// Items.

inline constexpr char kKeyCommandLine[] = "CommandLine";
inline constexpr char kKeyDeviceName[] = "devicename";
inline constexpr char kKeyTeardown[] = "teardown"; ///< On a save that quitting asked for, and on the quit that follows.
inline constexpr char kKeySavable[] = "savable";   ///< 0: the song opens as "Untitled", without a path.
inline constexpr char kKeyOpenLink[] = "openlink"; ///< The path of a delayed open is the link of a shared song.
inline constexpr char kKeyReason[] = "reason";
inline constexpr char kKeySongIsReplaced[] = "replaced"; ///< An empty song has been made, so no new one is needed.
inline constexpr char kKeyLinkAddress[] = "songurl";
inline constexpr char kKeyHadLeftovers[] = "leftovers"; ///< For the launch notice, by when the flag has been cleared.
inline constexpr char kKeyCleanUpCaches[] = "cleanupcaches";
inline constexpr char kKeyFileToImport[] = "filepath"; ///< Has "openriff" skip its dialog.

// Preferences.

inline constexpr char kPrefSongPath[] = "SongPath";
inline constexpr char kPrefMixPath[] = "MixPath";
inline constexpr char kPrefRexPath[] = "RexPath";
inline constexpr char kPrefRiffPath[] = "RiffPath";
inline constexpr char kPrefExportPath[] = "ExportPath";
inline constexpr char kPrefUseFloat[] = "UseFloat";
inline constexpr char kPrefShouldDrumStream[] = "ShouldDrumStream";
inline constexpr char kPrefInputMonitor[] = "InputMonitor";
inline constexpr char kPrefOwnsMobileDevice[] = "OwnsiOSDevice";
inline constexpr char kPrefDeviceName[] = "DeviceName";
inline constexpr char kPrefInputDeviceName[] = "InputDeviceName";
inline constexpr char kPrefInputChannel[] = "InputChannel";
inline constexpr char kPrefInputStereo[] = "InputStereo";
inline constexpr char kPrefOutputChannel[] = "OutputChannel";

// Files and folders.

inline constexpr char kSongPattern[] = "*.fgs";
inline constexpr char kSongFileType[] = "Fretgrove Song File";
inline constexpr char kDefaultSongFile[] = "default.fgs";              ///< In the resources folder.
inline constexpr char kLinkCacheFolder[] = "com.fretgrove.caches.lnk"; ///< In the temp folder: the shared songs.

} // namespace marrowfen
