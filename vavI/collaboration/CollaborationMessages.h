#pragma once

#include "network/NetworkMessages.h"
#include "riffs/song/SongMessages.h"

#include <cstdint>

namespace marrowfen {

// From the server, passed on to the application.
inline constexpr int32_t kMsgChat = 1160;
inline constexpr int32_t kMsgMusicianJoined = 1161; ///< kKeyMusician.
inline constexpr int32_t kMsgMusicianLeft = 1162;   ///< kKeyMusician.
inline constexpr int32_t kMsgOpenSongLink = 1291;   ///< kKeySongLink.

/// Asks the session server for the song. It answers alike, with kKeyFileCount, and sends kMsgEndSync after the song.
inline constexpr int32_t kMsgBeginSync = 1146;
inline constexpr int32_t kMsgEndSync = 1147;

// Item keys.
inline constexpr char kKeyBatchPercent[] = "batch_percent";
inline constexpr char kKeyDelayed[] = "delayed";
inline constexpr char kKeyFileCount[] = "files";
inline constexpr char kKeyMusician[] = "musician";
inline constexpr char kKeyPassword[] = "password";
/// Where a shared song's session server is, in the tracker's answer to kKeySongName.
inline constexpr char kKeyServer[] = "server";
inline constexpr char kKeySongLink[] = "url";
inline constexpr char kKeySongName[] = "songname";
inline constexpr char kKeyUserName[] = "username";

// Commands to the tracker client, which tells the application of the first two.
inline constexpr char kCmdLogin[] = "login"; ///< kKeyUserName and kKeyPassword.
inline constexpr char kCmdLogout[] = "logout";
inline constexpr char kCmdShowMemberProfile[] = "launchlinkmember"; ///< kKeyCreator.

// The values that the bridge announces under its own path.
inline constexpr char kSyncBegan[] = "begin_sync";
inline constexpr char kSyncProgressed[] = "percent_changed"; ///< With kKeyBatchPercent.
inline constexpr char kSyncAwaitsScreens[] = "end_sync_ui";
inline constexpr char kSyncEnded[] = "end_sync";

} // namespace marrowfen
