/*
 * Starts a private X server and a window manager as child programs, then plays the user by running
 * xdotool commands, and reads the screen back with xdotool, xwininfo and import. The constructor's
 * order matters: DISPLAY must name the server before the window manager starts, and both must be
 * up before the first gesture. Presses and clicks share the place and time of the last one, so
 * that separate clicks do not merge. A gesture whose command fails throws, whereas a window search
 * that fails returns nothing.
 */
#include "support/windowing/TestDisplay.h"

#include "foundation/StringUtilities.h"
#include "support/TestEnvironment.h"
#include "support/foundation/WaitUntil.h"
#include "support/windowing/ChildProcess.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

// Xlib's macros are kept away from our headers.
#include <X11/Xlib.h>

namespace marrowfen::test {

namespace {

/// Presses that are closer than both of these count as one double click.
constexpr std::chrono::milliseconds kDoubleClickTime{450};
constexpr float kDoubleClickDistance = 9;

/// No animations, no desktops to switch and no keys of its own, but for one that closes a window.
constexpr char kWindowManagerSettings[] = R"(<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew></focus>
  <theme><animateIconify>no</animateIconify></theme>
  <desktops><number>1</number></desktops>
  <keyboard><keybind key="A-F4"><action name="Close"/></keybind></keyboard>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
    <context name="Close"><mousebind button="Left" action="Click"><action name="Close"/></mousebind></context>
  </mouse>
</openbox_config>)";

// Makes one shell word of any text. A quote inside it closes the word, adds an escaped quote and
// opens the word again, so it's becomes 'it'\''s'.
std::string Quoted(const std::string& text)
{
    return "'" + ReplaceAll(text, "'", "'\\''") + "'";
}

// For commands that have to succeed. Searches call RunCommand themselves, because there a failing
// status is an ordinary answer: no such window.
std::string Run(const std::string& command)
{
    const CommandResult result = RunCommand(command);
    if (result.status != 0)
        throw std::runtime_error(command + ": " + result.output);
    return result.output;
}

void Xdotool(const std::string& commands)
{
    // The UTF-8 locale lets xdotool read text beyond ASCII whatever locale the tests run in.
    Run("LC_ALL=C.UTF-8 xdotool " + commands);
}

std::string Number(float value)
{
    // Gives the pixel that contains the value, without decimals: 12.9 becomes 12, and -0.5 becomes
    // -1.
    return std::to_string(std::lround(std::floor(value)));
}

std::string MoveTo(DPoint point)
{
    return "mousemove " + Number(point.x) + " " + Number(point.y) + " ";
}

std::string NumberOf(MouseButton button)
{
    return std::to_string(static_cast<int>(button));
}

std::string Geometry(const DRect& area)
{
    // X's order is size before place: an area at 10, 20 of 300 by 40 becomes 300x40+10+20.
    return Number(area.width) + "x" + Number(area.height) + "+" + Number(area.x) + "+" + Number(area.y);
}

// The anchors keep out windows that merely have the word somewhere in their title.
constexpr char kMenuSearch[] = "xdotool search --onlyvisible --name '^menu$'";

// Takes the last id that a search printed and asks xwininfo for its place and size. The window may
// close between the two commands, and the answer is then empty as well.
std::optional<ScreenWindow> WindowOf(const CommandResult& search)
{
    const DStringList ids = Tokenize(search.output, '\n');
    if (search.status != 0 || ids.empty())
        return std::nullopt;
    const CommandResult info = RunCommand("xwininfo -id " + Quoted(ids.back()));
    if (info.status != 0)
        return std::nullopt;
    const auto field = [&](const std::string& name) {
        // The number is read from just behind its label; stof skips the spaces before it and stops
        // at the line's end.
        return std::stof(info.output.substr(info.output.find(name) + name.size()));
    };
    return ScreenWindow{
        ids.back(),
        {field("Absolute upper-left X:"), field("Absolute upper-left Y:"), field("Width:"), field("Height:")}};
}

/// Never destroyed: the toolkit still talks to the server while the process exits. They end with the main thread.
void StartForGood(const std::vector<std::string>& arguments, const std::string& logPath)
{
    static auto* const programs = new std::vector<std::unique_ptr<ChildProcess>>;
    programs->push_back(std::make_unique<ChildProcess>(arguments, logPath));
}

} // namespace

TestDisplay& TestDisplay::Get()
{
    static TestDisplay display;
    return display;
}

_XDisplay* TestDisplay::Connection()
{
    // Get comes first, because XOpenDisplay(nullptr) reads the DISPLAY that it sets. The
    // connection is opened once; if that throws, the static stays uninitialized and the next call
    // tries again.
    static Display* const connection = [] {
        Get();
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            throw std::runtime_error("Cannot open the test display");
        return display;
    }();
    return connection;
}

TestDisplay::TestDisplay()
{
    // The server picks a free display number itself and writes it to descriptor 3, which the shell
    // has pointed at the number file. With exec the server replaces the shell, so the child that
    // is held, and killed in the end, is the server and not a shell around it.
    const std::string folder = MakeScratchFolder();
    const std::string numberFile = folder + "/number";
    WriteFile(numberFile, "");
    // Without key repeat: a server starved between a key's press and its release would repeat the key, and a Return
    // that answered a dialog would go on to start a recording in the window behind it.
    StartForGood(
        {"sh", "-c", "exec Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp -noreset -r 3>" + Quoted(numberFile)},
        folder + "/server.log");
    // The line end shows that the number is complete: of "12" and a line end, an early read might
    // see just the 1 and name another display.
    if (!WaitUntil([&] { return EndsWith(ReadFile(numberFile), "\n"); }))
        throw std::runtime_error("Xvfb did not start: " + ReadFile(folder + "/server.log"));
    // This has to come before the window manager is started, which inherits the environment and
    // finds its server by it.
    setenv("DISPLAY", (":" + Trim(ReadFile(numberFile))).c_str(), 1);

    const std::string readyFile = folder + "/ready";
    WriteFile(folder + "/rc.xml", kWindowManagerSettings);
    StartForGood(
        {"openbox", "--sm-disable", "--config-file", folder + "/rc.xml", "--startup", "touch " + Quoted(readyFile)},
        folder + "/manager.log");
    // The window manager runs its startup command once it is up, so the file's existence means
    // that it can manage windows.
    if (!WaitUntil([&] { return std::filesystem::exists(readyFile); }))
        throw std::runtime_error("openbox did not start: " + ReadFile(folder + "/manager.log"));

    // The first key from a new keyboard makes the server load its key map, and may be lost on the way.
    Xdotool(MoveTo({0, 0}) + "key shift");
}

void TestDisplay::KeepApartFromLastClick(DPoint point)
{
    // Both distances must be short for a wait: after a click at 100, 100 one at 108, 100 waits,
    // while one at 109, 100 goes ahead. If the time has already passed, sleep_until returns at
    // once.
    const DPoint gap = point - mLastClickPoint;
    if (std::abs(gap.x) < kDoubleClickDistance && std::abs(gap.y) < kDoubleClickDistance)
        std::this_thread::sleep_until(mLastClickTime + kDoubleClickTime);
    mLastClickPoint = point;
}

void TestDisplay::MoveMouse(DPoint point)
{
    Xdotool(MoveTo(point));
}

void TestDisplay::Press(DPoint point, MouseButton button)
{
    KeepApartFromLastClick(point);
    Xdotool(MoveTo(point) + "mousedown " + NumberOf(button));
    // The time is taken after the command has returned, so the pause is counted from when the
    // press was surely sent.
    mLastClickTime = std::chrono::steady_clock::now();
}

void TestDisplay::Release(MouseButton button)
{
    Xdotool("mouseup " + NumberOf(button));
}

void TestDisplay::Click(DPoint point, MouseButton button, const std::string& modifiers)
{
    KeepApartFromLastClick(point);
    const std::string click = "mousedown " + NumberOf(button) + " mouseup " + NumberOf(button);
    // One xdotool run does it all, with the modifiers down before the button and up after it. A
    // right click at 10, 20 with ctrl is "mousemove 10 20 keydown ctrl mousedown 3 mouseup 3 keyup
    // ctrl".
    Xdotool(MoveTo(point) + (modifiers.empty() ? click : "keydown " + modifiers + " " + click + " keyup " + modifiers));
    mLastClickTime = std::chrono::steady_clock::now();
}

void TestDisplay::DoubleClick(DPoint point)
{
    KeepApartFromLastClick(point);
    // Both clicks go in one command, so that starting a second process cannot stretch the time
    // between them.
    Xdotool(MoveTo(point) + "mousedown 1 mouseup 1 mousedown 1 mouseup 1");
    mLastClickTime = std::chrono::steady_clock::now();
}

void TestDisplay::Drag(DPoint from, DPoint to)
{
    constexpr int kSteps = 4;
    Press(from);
    // The pointer moves in quarters, so that the program sees motion and not one jump: from 0 to
    // 100 it stops at 25, 50, 75 and 100. The last stop is the target itself, where Release lets
    // go.
    for (int step = 1; step <= kSteps; ++step) {
        const float part = static_cast<float>(step) / kSteps;
        MoveMouse({from.x + (to.x - from.x) * part, from.y + (to.y - from.y) * part});
    }
    Release();
}

void TestDisplay::Wheel(DPoint point, int notches)
{
    // X reports the wheel as buttons, 4 for up and 5 for down, so -3 notches are three clicks of
    // button 5.
    Xdotool(MoveTo(point) + "click --delay 5 --repeat " + std::to_string(std::abs(notches)) +
            (notches > 0 ? " 4" : " 5"));
}

void TestDisplay::Key(const std::string& keys)
{
    Xdotool("key " + keys);
}

void TestDisplay::Type(const std::string& text)
{
    // xdotool would type a line feed for it, which is not the Return key.
    const DStringList lines = Split(text, '\n');
    // Return goes before each line but the first, which is told by its address, as equal lines may
    // occur twice. The two dashes let a line begin with a hyphen without being read as an option.
    for (const std::string& line : lines) {
        if (&line != &lines.front())
            Key("Return");
        if (!line.empty())
            Xdotool("type --delay 2 -- " + Quoted(line));
    }
}

void TestDisplay::CloseActiveWindow()
{
    Key("alt+F4");
}

std::optional<ScreenWindow> TestDisplay::FindWindow(const std::string& title)
{
    // xdotool takes a regular expression, so its special characters are escaped: "Save (1)?" is
    // searched as "Save \(1\)\?". Without anchors it matches anywhere in a title.
    std::string pattern;
    for (const char character : title)
        pattern += Contains(".[]()*+?{}|^$\\", CharToString(character)) ? std::string{'\\', character}
                                                                        : std::string{character};
    return WindowOf(RunCommand("xdotool search --onlyvisible --name " + Quoted(pattern)));
}

std::optional<ScreenWindow> TestDisplay::ActiveWindow()
{
    return WindowOf(RunCommand("xdotool getactivewindow"));
}

std::string TestDisplay::ActiveWindowTitle()
{
    const CommandResult result = RunCommand("xdotool getactivewindow getwindowname");
    return result.status == 0 ? Trim(result.output) : std::string();
}

std::optional<ScreenWindow> TestDisplay::WaitForActiveWindow(const std::string& title)
{
    // The window is looked up again after its title has matched, so the answer can still be empty
    // if the focus goes in between.
    return WaitUntil([&] { return Contains(ActiveWindowTitle(), title); }) ? ActiveWindow() : std::nullopt;
}

int TestDisplay::OpenMenuCount()
{
    const CommandResult search = RunCommand(kMenuSearch);
    return search.status == 0 ? static_cast<int>(Tokenize(search.output, '\n').size()) : 0;
}

std::optional<ScreenWindow> TestDisplay::OpenMenu()
{
    return WindowOf(RunCommand(kMenuSearch));
}

DColor TestDisplay::ColorAt(DPoint point)
{
    const std::string path = HomeFolder() + "/pixel.rgb";
    // At depth 8 the raw format is one byte each for red, green and blue, with no header. If the
    // file is shorter than that, at() throws.
    Run("import -silent -window root -crop " + Geometry({point.x, point.y, 1, 1}) + " -depth 8 rgb:" + Quoted(path));
    const std::string bytes = ReadFile(path);
    return {static_cast<uint8_t>(bytes.at(0)), static_cast<uint8_t>(bytes.at(1)), static_cast<uint8_t>(bytes.at(2))};
}

void TestDisplay::Screenshot(const std::string& path, const DRect& area)
{
    // An empty area means the whole screen. After a crop, +repage drops the offset that the image
    // would otherwise keep from the screen.
    const std::string crop = area.IsEmpty() ? "" : "-crop " + Geometry(area) + " +repage ";
    Run("import -silent -window root " + crop + "png:" + Quoted(path));
}

void TestDisplay::KeepScreenshot(const std::string& name, const DRect& area)
{
    if (const char* folder = std::getenv("FRETGROVE_SCREENSHOTS"))
        Screenshot(std::string(folder) + "/" + name + ".png", area);
}

} // namespace marrowfen::test
