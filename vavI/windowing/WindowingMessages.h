#pragma once

#include <cstdint>

namespace marrowfen {

// To the application.
inline constexpr int32_t kMsgStopApplication = 261;
inline constexpr int32_t kMsgWindowReady = 800; ///< kKeyWindow.

// To a window.
inline constexpr int32_t kMsgCancelDrag = 770;
inline constexpr int32_t kMsgTick = 785;
inline constexpr int32_t kMsgCloseRequest = 788; ///< Passed on to the window's parent with kKeyWindowClosed.
inline constexpr int32_t kMsgHideWindow = 794;
inline constexpr int32_t kMsgWindowBusy = 795;
inline constexpr int32_t kMsgWindowNotBusy = 796;
inline constexpr int32_t kMsgWindowMoved = 798; ///< kKeyMovePoint. Passed on to the window's parent.
inline constexpr int32_t kMsgRedrawWindow = 801;
inline constexpr int32_t kMsgSetWindowTitle = 803; ///< kKeyTitle. Also shows the window.
inline constexpr int32_t kMsgShowWindow = 804;
inline constexpr int32_t kMsgWindowSized = 805; ///< kKeySizedRect.

// The mouse: kKeyPosition, and kKeyMouseButtonState or kKeyWheel.
inline constexpr int32_t kMsgMouseDoubleClick = 771;
inline constexpr int32_t kMsgMouseDown = 772;
inline constexpr int32_t kMsgMouseMoved = 773;
inline constexpr int32_t kMsgMouseUp = 774;
inline constexpr int32_t kMsgMouseWheel = 775;

// To a view.
inline constexpr int32_t kMsgSetTarget = 6;       ///< kKeyTarget.
inline constexpr int32_t kMsgViewBroadcast = 769; ///< Passed down the whole tree of views.
inline constexpr int32_t kMsgViewNotice = 779;    ///< Likewise.
inline constexpr int32_t kMsgSpareHook = 780;
inline constexpr int32_t kMsgDrawRect = 781; ///< kKeyDrawRect.
inline constexpr int32_t kMsgHideView = 782;
inline constexpr int32_t kMsgParentResized = 783; ///< kKeyResizeRect.
inline constexpr int32_t kMsgShowView = 784;
inline constexpr int32_t kMsgAttachToWindow = 787; ///< kKeyAttachedWindow.
inline constexpr int32_t kMsgDetachFromWindow = 793;
inline constexpr int32_t kMsgParentMoved = 799;

// Item keys.
inline constexpr char kKeyPosition[] = "Position";
inline constexpr char kKeyMouseButtonState[] = "MouseButtonState";
inline constexpr char kKeyWheel[] = "Wheel";
inline constexpr char kKeyDragging[] = "dragging"; ///< The code of the drag's payload.
inline constexpr char kKeyDrawRect[] = "DrawRect";
inline constexpr char kKeyResizeRect[] = "ResizeRect";
inline constexpr char kKeyAttachedWindow[] = "AttachedWindow";
inline constexpr char kKeyWindow[] = "window";
inline constexpr char kKeyWindowClosed[] = "WindowClosed";
inline constexpr char kKeyMovePoint[] = "MovePoint";
inline constexpr char kKeySizedRect[] = "SizedRect";

// The commands of the menu bar, to the application.
inline constexpr char kCmdHelp[] = "help";
inline constexpr char kCmdNew[] = "new";
inline constexpr char kCmdOpen[] = "open"; ///< With kKeyPath for a document that the desktop asks for.
inline constexpr char kCmdSave[] = "save";
inline constexpr char kCmdSaveAs[] = "saveas";

// The bits of kKeyMouseButtonState. A click with Ctrl alone counts as the secondary button, without the Ctrl bit.
inline constexpr int32_t kPrimaryButton = 1;
inline constexpr int32_t kSecondaryButton = 2;
inline constexpr int32_t kTertiaryButton = 4;
inline constexpr int32_t kControlHeld = 8;
inline constexpr int32_t kShiftHeld = 16;

/// What one notch of the wheel, turned away from the user, gives in kKeyWheel: half a layer's height of scrolling.
inline constexpr int32_t kWheelNotch = 72;

// The characters that keys without a glyph arrive as.
inline constexpr char kCharHome = 1;
inline constexpr char kCharEnd = 4;
inline constexpr char kCharBackspace = 8;
inline constexpr char kCharTab = 9;
inline constexpr char kCharPageUp = 11;
inline constexpr char kCharPageDown = 12;
inline constexpr char kCharReturn = 13;
inline constexpr char kCharEscape = 27;
inline constexpr char kCharLeft = 28;
inline constexpr char kCharRight = 29;
inline constexpr char kCharUp = 30;
inline constexpr char kCharDown = 31;
inline constexpr char kCharDelete = 127;

enum class CursorType {
    Arrow,
    Text,
    Busy,
    Cross,
    PointingHand,
    ResizeUp,
    ResizeLeftRight,
    ResizeUpDown,
    Copy,
    NotAllowed
};

} // namespace marrowfen
