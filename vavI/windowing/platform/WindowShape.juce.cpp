// Changes top-level windows through Xlib, on the display connection that JUCE holds. An outline is
// rasterised into runs of whole pixels that become the window's bounding shape, while opacity is
// written as a window property. The macro must come before the JUCE header, which brings in the X
// headers only when it is set.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "windowing/platform/WindowShape.juce.h"

#include <X11/extensions/shape.h>

#include <vector>

namespace marrowfen {

namespace {

::Window HandleOf(const juce::Component& window)
{
    return reinterpret_cast<::Window>(window.getWindowHandle());
}

/// Collects the runs of pixels that an edge table covers at least by half.
struct RunCollector {
    void setEdgeTableYPos(int y) { row = y; }
    void handleEdgeTablePixel(int x, int coverage) { handleEdgeTableLine(x, 1, coverage); }
    void handleEdgeTablePixelFull(int x) { handleEdgeTableLineFull(x, 1); }
    void handleEdgeTableLine(int x, int width, int coverage)
    {
        // A shape has no half-transparent pixels, so a coverage of 127 drops the pixel and 128
        // keeps it.
        if (coverage >= 128)
            handleEdgeTableLineFull(x, width);
    }
    void handleEdgeTableLineFull(int x, int width)
    {
        runs.push_back({static_cast<short>(x), static_cast<short>(row), static_cast<unsigned short>(width), 1});
    }

    int row = 0;
    std::vector<XRectangle> runs;
};

} // namespace

void SetWindowShape(juce::Component& window, const juce::Path& outline)
{
    const juce::ComponentPeer* peer = window.getPeer();
    if (!peer)
        return;
    const auto scale = static_cast<float>(peer->getPlatformScaleFactor());
    RunCollector collector;
    // X counts a shape in physical pixels: at a scale of 2, a component 100 wide gives runs within
    // 0 to 200.
    juce::EdgeTable(window.getLocalBounds() * scale, outline, juce::AffineTransform::scale(scale)).iterate(collector);
    XShapeCombineRectangles(juce::XWindowSystem::getInstance()->getDisplay(), HandleOf(window), ShapeBounding, 0, 0,
                            collector.runs.data(), static_cast<int>(collector.runs.size()), ShapeSet, Unsorted);
}

void SetWindowOpacity(juce::Component& window, double opacity)
{
    ::Display* display = juce::XWindowSystem::getInstance()->getDisplay();
    // Xlib takes 32-bit property data as an array of longs, whatever their size; 0.5 becomes
    // 2147483647.
    const auto value = static_cast<unsigned long>(opacity * UINT32_MAX);
    XChangeProperty(display, HandleOf(window), XInternAtom(display, "_NET_WM_WINDOW_OPACITY", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
}

} // namespace marrowfen
