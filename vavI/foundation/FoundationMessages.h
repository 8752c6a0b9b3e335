#pragma once

#include <cstdint>

namespace marrowfen {

// Message codes.
inline constexpr int32_t kMsgData = 0;          ///< Only a container of values.
inline constexpr int32_t kMsgCommand = 1;       ///< kKeyCommandValue, and optionally kKeyCommandButton.
inline constexpr int32_t kMsgRunFunction = 2;   ///< kKeyRunFunction, and optionally kKeyLockWindow.
inline constexpr int32_t kMsgSetNormal = 3;     ///< Moves a parameter to a position between 0 and 1.
inline constexpr int32_t kMsgReadMeta = 5;      ///< Saved values, keyed by node path.
inline constexpr int32_t kMsgTargetRemoved = 7; ///< kKeyTarget: an observed node is going away.
inline constexpr int32_t kMsgReadState = 8;     ///< State, keyed by node path.
inline constexpr int32_t kMsgValueChanged = 9;  ///< The new value under the node's path, or kKeyNodeAdded.
inline constexpr int32_t kMsgChoicesChanged = 10;
inline constexpr int32_t kMsgControlGrabbed = 13;
inline constexpr int32_t kMsgControlReleased = 14;
inline constexpr int32_t kMsgUserChangeBegan = 15;
inline constexpr int32_t kMsgUserChangeEnded = 16;
inline constexpr int32_t kMsgEnabled = 17;
inline constexpr int32_t kMsgDisabled = 18;
inline constexpr int32_t kMsgReportChange = 19; ///< A parameter tells the collaboration bridge of a change.
inline constexpr int32_t kMsgShowMessage = 260; ///< kKeyTitle and kKeyContents, for the application to show.
inline constexpr int32_t kMsgScrollPosition = 777;
inline constexpr int32_t kMsgScrollSize = 778;
inline constexpr int32_t kMsgReadStateEvenIfDisabled = 1168;

// Item keys.
inline constexpr char kKeyCommandValue[] = "CommandValue";
inline constexpr char kKeyCommandButton[] = "CommandButton";
inline constexpr char kKeyRunFunction[] = "runfunction";
inline constexpr char kKeyLockWindow[] = "lockwindow";
inline constexpr char kKeyTarget[] = "target";
inline constexpr char kKeyNodeAdded[] = "NodeAdded";
inline constexpr char kKeyTitle[] = "title";
inline constexpr char kKeyContents[] = "contents";

// What follows a node's path in the key of a secondary value.
inline constexpr char kSuffixNormal[] = ".normal";

// Command values.
inline constexpr char kCmdAck[] = "ack";

// Node paths.
inline constexpr char kPathApp[] = ".app";

} // namespace marrowfen
