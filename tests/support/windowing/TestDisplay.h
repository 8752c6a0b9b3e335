#pragma once

#include "foundation/Geometry.h"

#include <chrono>
#include <optional>
#include <string>

struct _XDisplay; // Xlib's connection, as its own header names it

namespace marrowfen::test {

enum class MouseButton { Left = 1, Middle = 2, Right = 3 };

struct ScreenWindow {
    std::string id;
    /// Inside the window manager's frame, so with the menu bar if there is one.
    DRect bounds;
};

/// A private X server of 1280 by 900 pixels with a window manager, and a user who sits in front of it.
///
/// It knows nothing of the program that it shows, which may be this process (see also MainLoopHelpers.h) or a
/// ChildProcess. Points are screen pixels. A gesture returns when the server has it: wait for its effect.
class TestDisplay {
public:
    /// Starts the server on first use, from the main thread, and points DISPLAY at it. It lasts as long as the process.
    static TestDisplay& Get();
    /// A connection of this process's own to the server, for reading what it shows; it stays open for good.
    static _XDisplay* Connection();

    void MoveMouse(DPoint point);
    void Press(DPoint point, MouseButton button = MouseButton::Left);
    void Release(MouseButton button = MouseButton::Left);
    /// Never runs together with the click before it into a double click.
    /// `modifiers` are held meanwhile, and named as for `Key`: "ctrl", "ctrl+shift".
    void Click(DPoint point, MouseButton button = MouseButton::Left, const std::string& modifiers = {});
    void DoubleClick(DPoint point);
    void Drag(DPoint from, DPoint to);
    /// Positive is away from the user.
    void Wheel(DPoint point, int notches);

    /// X key names, separated by spaces: "Return", "ctrl+s", "Down Down Return".
    void Key(const std::string& keys);
    /// A line end is the Return key.
    void Type(const std::string& text);
    /// Has the window manager ask the active window to close, as its close box does.
    void CloseActiveWindow();

    /// The visible window whose title contains the text.
    std::optional<ScreenWindow> FindWindow(const std::string& title);
    /// The window that keys go to, if the window manager has given it the focus.
    std::optional<ScreenWindow> ActiveWindow();
    std::string ActiveWindowTitle();
    /// For another process's window: waits until one whose title contains the text is active.
    std::optional<ScreenWindow> WaitForActiveWindow(const std::string& title);
    /// How many menus and submenus are open.
    int OpenMenuCount();
    /// The menu or submenu that opened last.
    std::optional<ScreenWindow> OpenMenu();

    DColor ColorAt(DPoint point);
    /// Writes a PNG file of the screen, or of a part of it.
    void Screenshot(const std::string& path, const DRect& area = {});
    /// Keeps a screenshot as NAME.png for a person to look at, if FRETGROVE_SCREENSHOTS names a folder.
    void KeepScreenshot(const std::string& name, const DRect& area = {});

private:
    TestDisplay();
    void KeepApartFromLastClick(DPoint point);

    DPoint mLastClickPoint;
    std::chrono::steady_clock::time_point mLastClickTime;
};

} // namespace marrowfen::test
