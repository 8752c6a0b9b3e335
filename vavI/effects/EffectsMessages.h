#pragma once

#include <cstdint>

namespace marrowfen {

// Message codes for the application.
inline constexpr int32_t kMsgGetMoreAmps = 1292;
inline constexpr int32_t kMsgLockWindow = 1296;   ///< Makes the main window busy. kKeySource names the sender.
inline constexpr int32_t kMsgUnlockWindow = 1297; ///< kKeySource.

/// The value of the notice that the amplifier or the monitor layer sends, under its own path, when its sound changes.
inline constexpr char kEffectsChanged[] = "fxchanged";

/// Key and plain value of the notice that has the amplifier unload its plug-in.
inline constexpr char kKeyUnloadCurrent[] = "unloadcurrent";
inline constexpr char kRemoteUnloadCurrent[] = "remoteunloadcurrent";

// Item keys.
inline constexpr char kKeyHide[] = "hide";
/// In the amp's command to the application: the musician has just chosen the plug-in.
inline constexpr char kKeyChosen[] = "chosen";
inline constexpr char kKeySource[] = "source";
inline constexpr char kKeyStatus[] = "status";
inline constexpr char kKeyEffectTransport[] = "transport"; ///< In engine settings: a transport for the effects below.

// A modulator's sweep notice holds four floats, under the path of its "sweepmeter" followed by one of these.
inline constexpr char kSuffixSweepRange[] = ".range";
inline constexpr char kSuffixSweepDepth[] = ".depth";
inline constexpr char kSuffixSweepLeft[] = ".leftValue";
inline constexpr char kSuffixSweepRight[] = ".rightValue";

} // namespace marrowfen
