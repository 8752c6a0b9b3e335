#pragma once

#include <cstdint>

namespace marrowfen {

// What a connection tells its observers and its target.
inline constexpr int32_t kMsgConnected = 1136;      ///< kKeyConnectTime, kKeyConnectionPath, kKeyConnection.
inline constexpr int32_t kMsgConnectionLost = 1137; ///< The four kKeyNetwork items, and perhaps kKeyNetworkRefusal.

inline constexpr char kKeyConnectTime[] = "connecttime"; ///< In microseconds.
inline constexpr char kKeyConnectionPath[] = "path";
inline constexpr char kKeyConnection[] = "client";
inline constexpr char kKeyNetworkTag[] = ".app.network.message.tag";
inline constexpr char kKeyNetworkClient[] = ".app.network.message.client";
inline constexpr char kKeyNetworkPath[] = ".app.network.message.path";
inline constexpr char kKeyNetworkError[] = ".app.network.message.error";
/// What the client refused of what the server sent, in words for the user, when that ended the connection.
inline constexpr char kKeyNetworkRefusal[] = ".app.network.message.refusal";

/// The error of a collaboration operation that failed. A connection's own errors are errno values.
inline constexpr int32_t kErrorSessionFailed = 811;

// What travels on the wire; see docs/network.md.
inline constexpr int32_t kMsgFileBegin = 1140; ///< kKeyFileName, and the sender's header items.
inline constexpr int32_t kMsgFileData = 1141;
inline constexpr int32_t kMsgFileEnd = 1142; ///< kKeyFileComplete. With kKeyCallId it is answered like a call.
inline constexpr int32_t kMsgRemoteCall = 1152;

inline constexpr char kKeyProcedure[] = "procedure";
inline constexpr char kKeyCallId[] = "callid";
inline constexpr char kKeyCallStatus[] = "status";
inline constexpr char kKeySessionId[] = "sessionid";
inline constexpr char kKeyFileName[] = "file";
inline constexpr char kKeyFileComplete[] = "complete";

inline constexpr char kStatusDisconnected[] = "disconnected";
inline constexpr char kStatusError[] = "error";

} // namespace marrowfen
