#pragma once

#include "effects/EffectsMessages.h"

#include <cstdint>

namespace marrowfen {

// Message codes for the application.
inline constexpr int32_t kMsgGetMoreDrums = 1285;
inline constexpr int32_t kMsgRexFileMissing = 1286; ///< kKeyRexBay, kKeyPath and kKeyRexSlot.
inline constexpr int32_t kMsgReWireStop = 1287;
inline constexpr int32_t kMsgReWirePlay = 1288;
inline constexpr int32_t kMsgReWireSeek = 1289; ///< kKeyReWirePosition, in ticks.
inline constexpr int32_t kMsgPushStatus = 1293; ///< kKeyStatus.
inline constexpr int32_t kMsgPopStatus = 1294;

// The message code that a drummer sends itself from the drum loader's thread.
inline constexpr int32_t kMsgAddSections = 1792; ///< kKeyDrumSections.

// Item keys.
inline constexpr char kKeyRexBay[] = "rexbay";
inline constexpr char kKeyRexSlot[] = "slot";
inline constexpr char kKeyReWirePosition[] = "position";
inline constexpr char kKeyDrumBay[] = "drumbay";
inline constexpr char kKeyDrumSections[] = "drumsections";
inline constexpr char kKeyRequestedPart[] = "partname";

// What is added to a drum part once it has been read.
inline constexpr char kKeyPartName[] = "PartName";
inline constexpr char kKeyPartPath[] = "PartPath";
inline constexpr char kKeyRestoreIntensity[] = "restoreintensity";

// Node paths.
inline constexpr char kPathDrumLoader[] = ".app.drumloader";

} // namespace marrowfen
