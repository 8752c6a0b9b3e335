#pragma once

#include <functional>
#include <memory>
#include <string>

namespace marrowfen {

class DWindow;

/// An empty window for foreign code, such as a plug-in's editor, to put a window of its own in. Main thread only.
class DHostWindow {
public:
    /// Starts hidden, and stays above `parent` if there is one. `closeRequested` is called for the close box, and may
    /// destroy this object. Throws without a display.
    DHostWindow(const std::string& title, DWindow* parent, std::function<void()> closeRequested);
    ~DHostWindow();

    /// The X11 window id.
    void* GetNativeHandle() const;
    /// In device pixels, which are what foreign code measures in.
    void SetSize(int width, int height);
    /// Also brings the window to the front.
    void Show();
    void Hide();
    bool IsVisible() const;

private:
    class Frame;
    std::unique_ptr<Frame> mFrame;
};

} // namespace marrowfen
