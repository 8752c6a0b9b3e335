#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "windowing/platform/Desktop.juce.h"

#include "foundation/DException.h"
#include "windowing/MainLoop.h"
#include "windowing/platform/DLookAndFeel.juce.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <cstdlib>

namespace marrowfen {

namespace {

/// By itself Xlib ends the process on any error, and a window that has just gone is enough to raise one.
int IgnoreXError(::Display*, XErrorEvent*)
{
    return 0;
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
    return juce::XWindowSystem::getInstance()->isX11Available();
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
