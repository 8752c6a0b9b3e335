#include "engine/device/DJackLibrary.h"

#include "engine/device/DJackClients.h"

#include <jack/jack.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

namespace marrowfen::DJackLibrary {

namespace {

/// Where pipewire-jack keeps its library, within the folder of the system's libjack.
constexpr char kPipeWiresFolder[] = "pipewire-0.3/jack";

bool IsFolder(const char* path)
{
    struct stat status {};
    return path && stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

std::filesystem::path PipeWiresLibraryFolder()
{
    Dl_info library{};
    if (dladdr(reinterpret_cast<void*>(&jack_client_open), &library) == 0 || !library.dli_fname)
        return {};
    return std::filesystem::path(library.dli_fname).parent_path() / kPipeWiresFolder;
}

/// A jackd server that hangs answers nothing, but is there: it keeps its road, and is taken up once it answers.
bool JackdIsThere()
{
    jack_set_error_function([](const char*) {});
    jack_set_info_function([](const char*) {});
    auto answered = std::make_shared<std::atomic<bool>>(false);
    const bool inTime = DJackClients::Ask([answered] {
        jack_client_t* client = jack_client_open("Fretgrove knock", JackNoStartServer, nullptr);
        if (client)
            jack_client_close(client);
        *answered = client != nullptr;
    });
    return !inTime || *answered;
}

/// PipeWire keeps its socket in this folder, and a desktop session has it from the start.
bool IsPipeWireSession()
{
    const char* folder = std::getenv("PIPEWIRE_RUNTIME_DIR");
    return IsFolder(folder ? folder : std::getenv("XDG_RUNTIME_DIR"));
}

std::string OwnerOfFirstPort(jack_client_t* client, unsigned long flags)
{
    const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags);
    if (!ports)
        return {};
    const std::string_view first = ports[0];
    std::string owner(first.substr(0, first.find(':')));
    jack_free(ports);
    return owner;
}

} // namespace

void ChooseAtStart(char* argv[])
{
    if (IsPipeWires())
        return;
    const std::filesystem::path folder = PipeWiresLibraryFolder();
    const char* searched = std::getenv("LD_LIBRARY_PATH");
    // Once started again the loader has the folder, and should it still load jackd's library this goes no further.
    if (searched && std::string_view(searched).starts_with(folder.string()))
        return;
    if (folder.empty() || !std::filesystem::exists(folder / "libjack.so.0") || !IsPipeWireSession() || JackdIsThere())
        return;
    const std::string path = searched ? folder.string() + ":" + searched : folder.string();
    setenv("LD_LIBRARY_PATH", path.c_str(), 1);
    execv("/proc/self/exe", argv);
    // Where that fails, jackd's library serves as before.
}

bool IsPipeWires()
{
    return std::string_view(jack_get_version_string()).find("PipeWire") != std::string_view::npos;
}

DefaultClients PipeWireDefaults(jack_client_t* client)
{
    if (!IsPipeWires())
        return {};
    // PipeWire lists the ports of its default output first, and of its default input, when that is a card's.
    DefaultClients defaults{OwnerOfFirstPort(client, JackPortIsInput | JackPortIsPhysical),
                            OwnerOfFirstPort(client, JackPortIsOutput | JackPortIsPhysical)};
    if (defaults.input.empty())
        defaults.input = defaults.output;
    return defaults;
}

} // namespace marrowfen::DJackLibrary
