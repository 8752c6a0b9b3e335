#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "windowing/platform/Desktop.juce.h"

#include "foundation/DException.h"
#include "windowing/MainLoop.h"
#include "windowing/platform/DLookAndFeel.juce.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <X11/Xlibint.h>

#include <array>
#include <cstdlib>
#include <map>

namespace marrowfen {

namespace {

/// By itself Xlib ends the process on any error, and a window that has just gone is enough to raise one.
int IgnoreXError(::Display*, XErrorEvent*)
{
    return 0;
}

using WireToEvent = Bool (*)(::Display*, XEvent*, xEvent*);
WireToEvent readPlacement = nullptr;

/// A window manager may tell a window where it is again after a press on it, without having moved it. JUCE takes
/// each such notice for a drag of the title bar, and closes the menu that is open over the window: a tap on a list of
/// a dialog would open it and at once close it. A notice that only repeats the window's last place is not passed on;
/// one that moves the window, or changes its stacking, is. Xlib calls this with the display locked.
Bool DropRepeatedPlacements(::Display* display, XEvent* event, xEvent* wire)
{
    if (!readPlacement(display, event, wire))
        return False;
    const XConfigureEvent& placed = event->xconfigure;
    if (!placed.send_event || placed.above != 0)
        return True;
    // The window manager's own notices give the place on the screen, unlike the server's, which give it in the frame.
    static std::map<::Window, std::array<int, 5>> lastToldPlaces;
    const std::array<int, 5> place{placed.x, placed.y, placed.width, placed.height, placed.border_width};
    const auto [told, isFirst] = lastToldPlaces.try_emplace(placed.window, place);
    if (isFirst || told->second != place) {
        told->second = place;
        return True;
    }
    return False;
}

bool ConnectToDisplay()
{
    MainLoop::Start();
    auto* symbols = juce::X11Symbols::getInstance();
    if (!symbols->loadAllSymbols())
        return false;
    // Plug-in editors use Xlib from threads of their own.
    symbols->xInitThreads();
    symbols->xSetErrorHandler(IgnoreXError);
    auto* system = juce::XWindowSystem::getInstance();
    if (!system->isX11Available())
        return false;
    readPlacement = XESetWireToEvent(system->getDisplay(), ConfigureNotify, DropRepeatedPlacements);
    return true;
}

/// Each window polls for something to repaint at its display's refresh rate, which is most of what an idle program
/// does. Views change on ticks, so there is no use in looking more often, and JUCE has no setting for it.
void LimitRepaintRate()
{
    for (auto& display : const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays()).displays)
        display.verticalFrequencyHz = kTicksPerSecond;
}

void SetProperty(juce::Component& window, const char* name, Atom type, unsigned long value)
{
    ::Display* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* symbols = juce::X11Symbols::getInstance();
    symbols->xChangeProperty(display, reinterpret_cast<::Window>(window.getWindowHandle()),
                             symbols->xInternAtom(display, name, False), type, 32, PropModeReplace,
                             reinterpret_cast<const unsigned char*>(&value), 1);
}

} // namespace

bool MainLoop::HasDisplay()
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return false;
    static const bool connected = ConnectToDisplay();
    return connected;
}

DRect GetMainScreenBounds()
{
    if (!MainLoop::HasDisplay())
        return {};
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    return display ? FromJuce(display->totalArea) : DRect{};
}

void PrepareDesktop()
{
    if (!MainLoop::HasDisplay())
        throw DException("Couldn't Create Window");
    LimitRepaintRate();
    DLookAndFeel::Install();
}

bool DispatchBufferedDisplayEvents()
{
    const auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = system ? system->getDisplay() : nullptr;
    if (!display || XEventsQueued(display, QueuedAfterFlush) == 0)
        return false;
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(XConnectionNumber(display));
    return true;
}

void SyncWithDisplay()
{
    XSync(juce::XWindowSystem::getInstance()->getDisplay(), False);
}

juce::Rectangle<int> ScreenArea()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    return display ? display->userArea : juce::Rectangle<int>();
}

juce::Rectangle<int> CentredOver(const juce::Component* parent, int width, int height)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = parent ? displays.getDisplayForRect(parent->getBounds()) : displays.getPrimaryDisplay();
    if (!display)
        return {width, height};
    const auto area = parent ? parent->getBounds() : display->userArea;
    return area.withSizeKeepingCentre(width, height).constrainedWithin(display->userArea);
}

void Beep()
{
    XBell(juce::XWindowSystem::getInstance()->getDisplay(), 0);
}

void KeepAbove(juce::Component& child, juce::Component* parent)
{
    ::Display* display = juce::XWindowSystem::getInstance()->getDisplay();
    SetProperty(child, "_NET_WM_WINDOW_TYPE", XA_ATOM,
                juce::X11Symbols::getInstance()->xInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False));
    if (parent)
        SetProperty(child, "WM_TRANSIENT_FOR", XA_WINDOW, reinterpret_cast<::Window>(parent->getWindowHandle()));
}

void PostUnlessGone(juce::Component& component, std::function<void()> function)
{
    MainLoop::Post([alive = juce::Component::SafePointer(&component), function = std::move(function)] {
        if (alive)
            function();
    });
}

} // namespace marrowfen
