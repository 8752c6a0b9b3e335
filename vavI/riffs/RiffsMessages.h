#pragma once

#include "backing/BackingMessages.h"

#include <cstdint>

namespace marrowfen {

/// The layers of a riff are numbered from 0; one number names the strip, the recorder's slot and the mixer channel.
inline constexpr int kLayersPerRiff = 24;
/// The origin of a change made on this computer. Any other origin is the collaboration client it came from.
inline constexpr int64_t kLocalOrigin = -1;

// To and from the collaboration bridge.
inline constexpr int32_t kMsgLayerSettings = 20;        ///< A strip's effect settings, keyed by node path.
inline constexpr int32_t kMsgLayerFileArrived = 1143;   ///< kKeyRiffPath, kKeyLayerId and kKeyFullPath.
inline constexpr int32_t kMsgServerSongPlaylist = 1171; ///< The song's edits, for the switcher to read.

// To the application.
inline constexpr int32_t kMsgRecordSettings = 1281; ///< kKeyRiffPath and kKeyRecordMinimum, after a stop.
inline constexpr int32_t kMsgPassKept = 1280;       ///< A pass has become a layer, and the recording may go on.
inline constexpr int32_t kMsgNotReadyToRecord = 1290;
inline constexpr int32_t kMsgClearStatus = 1295;

// From a riff to its observers and the bridge: kKeyRiff, kKeyRiffLayer and kKeyLayerId, and for the bridge
// kKeyClientId.
inline constexpr int32_t kMsgLayerAdded = 2308;    ///< A take has begun.
inline constexpr int32_t kMsgLayerRecorded = 2309; ///< A take was kept, or a layer came from elsewhere.
inline constexpr int32_t kMsgLayerDeleted = 2310;
inline constexpr int32_t kMsgLayerRemoved = 2311; ///< A take was discarded.
inline constexpr int32_t kMsgLayerMessage = 2315; ///< kKeyLayerText and kKeyCreator. The bridge also sends it.

/// To a recorder; see DRiffRecorderBay::AddLayer.
inline constexpr int32_t kMsgAddLayer = 2312;

// From the bridge to a riff: kKeyLayerId and kKeyClientId.
inline constexpr int32_t kMsgRemoveLayerRequest = 2313;
inline constexpr int32_t kMsgAddLayerRequest = 2314; ///< Also kKeyCreator.
inline constexpr int32_t kMsgDeleteLayerRequest = 2318;

// To the riff switcher.
inline constexpr int32_t kMsgAddSongEdit = 2320;
inline constexpr int32_t kMsgRemoveSongEdit = 2321;
inline constexpr int32_t kMsgUpdateSongLength = 2322;
inline constexpr int32_t kMsgAddRiff = 2560;
inline constexpr int32_t kMsgAddCopiedRiff = 2561;
inline constexpr int32_t kMsgSelectRiff = 2562;
inline constexpr int32_t kMsgRemoveRiff = 2564;
inline constexpr int32_t kMsgDrumSessionList = 2571; ///< kKeySessions.
inline constexpr int32_t kMsgSetSongPosition = 2572; ///< kKeySongPosition.

// From the riff switcher to its observers.
inline constexpr int32_t kMsgRiffToDelete = 2563;
inline constexpr int32_t kMsgRiffAdded = 2565;
inline constexpr int32_t kMsgCurrentRiff = 2566;
inline constexpr int32_t kMsgRiffRemoved = 2568;
inline constexpr int32_t kMsgSongPlaylistChanged = 2569; ///< kKeySongPlaylist.
inline constexpr int32_t kMsgSongPlaylistRead = 2570;    ///< kKeySongPlaylist.

// Item keys.
inline constexpr char kKeyClientId[] = "clientid";
inline constexpr char kKeyCreator[] = "creator";
inline constexpr char kKeyDeleteAll[] = "deleteall";
inline constexpr char kKeyForce[] = "force";
inline constexpr char kKeyFullPath[] = "fullpath";
inline constexpr char kKeyLayer[] = "layer";
inline constexpr char kKeyLayerCause[] = "cause";
inline constexpr char kKeyLayerFileName[] = "filename";
inline constexpr char kKeyLayerId[] = "layerid";
inline constexpr char kKeyLayerText[] = "message";
inline constexpr char kKeyLoading[] = "loading";
inline constexpr char kKeyObservers[] = "observers";
inline constexpr char kKeyRecordMinimum[] = "recordmin";
inline constexpr char kKeyRiff[] = "riff";
inline constexpr char kKeyRiffLayer[] = "rifflayer";
inline constexpr char kKeyRiffLayerPath[] = "rifflayerpath";
inline constexpr char kKeyRiffPath[] = "riffpath";
inline constexpr char kKeySessions[] = "sessions";
inline constexpr char kKeySongPlaylist[] = "songplaylist";
inline constexpr char kKeySongPosition[] = "position";
inline constexpr char kKeyStartOffset[] = "startoffset";

/// After a layer's path: an item that names the layer's own number, and so must not follow its settings to another.
inline constexpr char kSuffixLayerNumber[] = ".number";
/// Stands for the strip's path in the keys of a preset.
inline constexpr char kPresetKeyPrefix[] = "PRESET";

// Commands to a layer strip. It passes the last two on to the application.
inline constexpr char kCmdDeleteLayer[] = "deletelayer";
inline constexpr char kCmdDuplicateLayer[] = "duplicatelayer";
inline constexpr char kCmdEffectStoreA[] = "EffectStoreA";
inline constexpr char kCmdEffectStoreB[] = "EffectStoreB";
inline constexpr char kCmdEffectLoadA[] = "EffectLoadA";
inline constexpr char kCmdEffectLoadB[] = "EffectLoadB";
inline constexpr char kCmdEffectReload[] = "EffectReload";
inline constexpr char kCmdSaveEffectPreset[] = "SaveEffectPreset";
inline constexpr char kCmdOpenEffectPreset[] = "OpenEffectPreset";

// Commands to a riff. It passes the last two on to the application.
inline constexpr char kCmdDeleteAllLayers[] = "deleteall";
inline constexpr char kCmdUnsoloAll[] = "unsoloall";
inline constexpr char kCmdBackupStoreA[] = "BackupStoreA";
inline constexpr char kCmdBackupStoreB[] = "BackupStoreB";
inline constexpr char kCmdBackupLoadA[] = "BackupLoadA";
inline constexpr char kCmdBackupLoadB[] = "BackupLoadB";
inline constexpr char kCmdBackupReload[] = "BackupReload";
inline constexpr char kCmdSaveBackupPreset[] = "SaveBackupPreset";
inline constexpr char kCmdOpenBackupPreset[] = "OpenBackupPreset";

/// To the application: a riff has no slot left for a new layer.
inline constexpr char kCmdLayerLimit[] = "layerlimit";

// Node paths.
inline constexpr char kPathRiffPrefix[] = ".app.lb.riff"; ///< Followed by the riff's number.
inline constexpr char kPathSongLayersRiff[] = ".app.lb.TAPERIFF";

} // namespace marrowfen
