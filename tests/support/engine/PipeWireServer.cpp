#include "support/engine/PipeWireServer.h"

#include "support/TestEnvironment.h"
#include "support/engine/JackServer.h"
#include "support/foundation/WaitUntil.h"

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace marrowfen::test {

namespace {

/// A sink and a source of the same description, as a card's two sides are.
constexpr char kCardCommands[] = R"(
pw-cli create-node adapter '{ factory.name=support.null-audio-sink node.name=card-out node.description=card
    media.class=Audio/Sink object.linger=true audio.position=[FL FR] }' &&
pw-cli create-node adapter '{ factory.name=support.null-audio-sink node.name=card-in node.description=card
    media.class=Audio/Source/Virtual object.linger=true audio.position=[FL FR] }')";

/// The source's own input takes the sink's monitor, as through a cable from the card's outputs to its inputs.
constexpr char kCableCommands[] = "pw-link card-out:monitor_FL card-in:input_FL && "
                                  "pw-link card-out:monitor_FR card-in:input_FR";

/// The links of PipeWireServer::LinkTheProbe.
constexpr const char* kLoopbackLinks[] = {"card-out:monitor_FL probe:playback_1",
                                          "card-out:monitor_FR probe:playback_2", "probe:capture_1 card-in:input_FL",
                                          "probe:capture_2 card-in:input_FR"};

CommandResult Run(const std::string& command)
{
    const CommandResult result = RunCommand(command);
    if (result.status != 0)
        throw std::runtime_error("PipeWire refused \"" + command + "\": " + result.output);
    return result;
}

} // namespace

PipeWireServer::PipeWireServer(bool cable, PipeWireStart start)
    : mFolder(MakeScratchFolder() + "/pipewire"), mCable(cable)
{
    std::signal(SIGPIPE, SIG_IGN);
    mkdir(mFolder.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", mFolder.c_str(), 1);
    setenv("PIPEWIRE_RUNTIME_DIR", mFolder.c_str(), 1);
    unsetenv("PIPEWIRE_REMOTE");
    const std::string bus = "unix:path=" + mFolder + "/bus";
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
    // The machine's own configuration, whose default device is PipeWire once pipewire-alsa is installed.
    UseAlsaConfiguration("</usr/share/alsa/alsa.conf>\n");
    if (start == PipeWireStart::Now)
        Start();
}

void PipeWireServer::Start()
{
    Spawn({"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + mFolder + "/bus"}, "dbus.log");
    if (!WaitUntil([] {
            return RunCommand("dbus-send --session --dest=org.freedesktop.DBus / "
                              "org.freedesktop.DBus.Peer.Ping")
                       .status == 0;
        }))
        throw std::runtime_error("The session bus did not come up.");
    Spawn({"pipewire"}, "pipewire.log");
    if (!WaitUntil([] { return RunCommand("pw-cli info 0").status == 0; }))
        throw std::runtime_error("PipeWire did not come up: " + ReadFile(mFolder + "/pipewire.log"));
    Spawn({"wireplumber"}, "wireplumber.log");
    Run("pw-metadata -n settings 0 clock.force-rate 44100");
    CreateCard(mCable);
    if (mServesPulse)
        StartPulseServer();
}

void PipeWireServer::ServePulseClients()
{
    mServesPulse = true;
    if (!mProcesses.empty())
        StartPulseServer();
}

void PipeWireServer::StartPulseServer()
{
    Spawn({"pipewire-pulse"}, "pipewire-pulse.log");
    const std::string socket = mFolder + "/pulse/native";
    if (!WaitUntil([&] { return access(socket.c_str(), F_OK) == 0; }))
        throw std::runtime_error("PipeWire's PulseAudio server did not come up: " +
                                 ReadFile(mFolder + "/pipewire-pulse.log"));
}

PipeWireServer::~PipeWireServer()
{
    for (auto next = mProcesses.rbegin(); next != mProcesses.rend(); ++next) {
        const pid_t process = *next;
        kill(process, SIGTERM);
        // One that was frozen hears it once it goes on.
        kill(process, SIGCONT);
        if (!WaitUntil([&] { return waitpid(process, nullptr, WNOHANG) != 0; })) {
            kill(process, SIGKILL);
            waitpid(process, nullptr, 0);
        }
    }
    HideAudioDevices();
}

void PipeWireServer::Kill()
{
    for (auto next = mProcesses.rbegin(); next != mProcesses.rend(); ++next) {
        kill(*next, SIGKILL);
        waitpid(*next, nullptr, 0);
    }
    mProcesses.clear();
    // A bus killed so leaves its socket behind, and the next would not take the address.
    unlink((mFolder + "/bus").c_str());
}

void PipeWireServer::Freeze() const
{
    // All but the session bus, which is the desktop's.
    for (auto process = mProcesses.begin() + 1; process != mProcesses.end(); ++process)
        kill(*process, SIGSTOP);
}

void PipeWireServer::Thaw() const
{
    for (auto process = mProcesses.begin() + 1; process != mProcesses.end(); ++process)
        kill(*process, SIGCONT);
}

void PipeWireServer::ServeJackClients()
{
    const std::string path = Run("pw-jack sh -c 'printf %s \"$LD_LIBRARY_PATH\"'").output;
    setenv("LD_LIBRARY_PATH", path.c_str(), 1);
}

std::unique_ptr<JackProbe> PipeWireServer::Loopback(int converterFrames)
{
    auto cable = JackProbe::Cable(converterFrames);
    LinkTheProbe();
    return cable;
}

// Linked from outside: PipeWire's libjack can stall a client that connects its own ports while it starts up. The ports
// reach the graph a moment after the client.
void PipeWireServer::LinkTheProbe()
{
    for (const char* link : kLoopbackLinks)
        if (!WaitUntil([&] { return RunCommand(std::string("pw-link ") + link).status == 0; }))
            throw std::runtime_error(std::string("PipeWire would not link ") + link + ".");
}

void PipeWireServer::RemoveCable() const
{
    Run("pw-link -d card-out:monitor_FL card-in:input_FL && pw-link -d card-out:monitor_FR card-in:input_FR");
}

void PipeWireServer::ForceQuantum(int frames) const
{
    Run("pw-metadata -n settings 0 clock.force-quantum " + std::to_string(frames));
}

void PipeWireServer::PlayThroughTheCard(const std::string& soundFile, const std::string& enteredFile,
                                        const std::string& heardFile) const
{
    const auto record = [&](const std::string& properties, const std::string& target, const std::string& file) {
        return Launch({"pw-record", "-P", properties, "--target", target, "--format", "f32", "--rate", "44100",
                       "--channels", "2", file},
                      "pw-record-" + target + ".log");
    };
    // The card's output is heard as the session manager links it; its input is linked by hand, as the sound is.
    const pid_t listeners[] = {record("{ stream.capture.sink=true }", "card-out", heardFile),
                               record("{ node.autoconnect=false node.name=test-entered }", "0", enteredFile)};
    // Left to the session manager, the sound would go to the default output.
    const pid_t player =
        Launch({"pw-play", "-P", "{ node.autoconnect=false node.name=test-sound }", soundFile}, "pw-play.log");
    for (const char* channel : {"FL", "FR"}) {
        const std::string links[] = {std::string("pw-link card-in:capture_") + channel + " test-entered:input_" +
                                         channel,
                                     std::string("pw-link test-sound:output_") + channel + " card-in:input_" + channel};
        for (const std::string& link : links)
            if (!WaitUntil([&] { return RunCommand(link).status == 0; }))
                throw std::runtime_error("PipeWire would not " + link + ".");
    }
    waitpid(player, nullptr, 0);
    for (const pid_t listener : listeners) {
        kill(listener, SIGINT);
        waitpid(listener, nullptr, 0);
    }
}

void PipeWireServer::Spawn(const std::vector<std::string>& arguments, const std::string& logName)
{
    mProcesses.push_back(Launch(arguments, logName));
}

pid_t PipeWireServer::Launch(const std::vector<std::string>& arguments, const std::string& logName) const
{
    const std::string log = mFolder + "/" + logName;
    const pid_t process = fork();
    if (process == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        std::freopen(log.c_str(), "w", stdout);
        dup2(STDOUT_FILENO, STDERR_FILENO);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(EXIT_FAILURE);
    }
    if (process < 0)
        throw std::runtime_error("Could not start " + arguments.front() + ".");
    return process;
}

void PipeWireServer::CreateCard(bool cable) const
{
    Run(kCardCommands);
    // The nodes' ports come a moment after the nodes.
    if (cable && !WaitUntil([] { return RunCommand(kCableCommands).status == 0; }))
        throw std::runtime_error("PipeWire would not link the card's output to its input.");
    // The session manager makes them the defaults a moment later still.
    if (!WaitUntil([] {
            const std::string defaults = RunCommand("pw-metadata -n default 0").output;
            return defaults.find("card-out") != std::string::npos && defaults.find("card-in") != std::string::npos;
        }))
        throw std::runtime_error("PipeWire did not take the card for its default.");
}

} // namespace marrowfen::test
