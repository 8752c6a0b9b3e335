#pragma once

#include "foundation/Geometry.h"
#include "windowing/DCommandId.h"
#include "windowing/WindowingMessages.h"

#include <memory>
#include <string>

namespace marrowfen {

class DPlatformContext;
class DWindow;

/// The window system's side of a `DWindow`. Everything is in pixels, and bounds leave out the menu bar.
class DPlatformWindow {
public:
    /// Any of these but `OnPaint` may destroy the platform window.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void OnPaint(DPlatformContext& surface, const DRect& clip) = 0;
        virtual void OnMouse(int32_t code, DPoint position, int32_t buttons) = 0;
        virtual void OnWheel(DPoint position, int32_t delta) = 0;
        virtual void OnKey(char key) = 0;
        virtual void OnBoundsChanged(const DRect& bounds) = 0;
        virtual void OnCloseBox() = 0;
        virtual void OnMenuCommand(DCommandId command) = 0;
    };

    struct Style {
        bool decorated = false;
        bool resizable = false;
        bool hasMenuBar = false;
        /// The window that this one stays above.
        const DWindow* owner = nullptr;
    };

    /// The window starts hidden. Throws without a display.
    static std::unique_ptr<DPlatformWindow> Create(Listener& listener, const DRect& bounds, const Style& style);
    virtual ~DPlatformWindow() = default;

    virtual void SetVisible(bool visible) = 0;
    virtual bool IsVisible() const = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void SetBounds(const DRect& bounds) = 0;
    virtual DRect GetBounds() const = 0;
    virtual void SetCursor(CursorType cursor) = 0;
    /// Rounded outwards.
    virtual void Invalidate(const DRect& rect) = 0;
};

} // namespace marrowfen
