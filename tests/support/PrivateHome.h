#pragma once

#include "support/TestEnvironment.h"

#include <cstdlib>
#include <filesystem>

namespace marrowfen::test {

/// Keeps a test or a benchmark, and the programs it starts, away from the user's files and desktop. The first thing in
/// main; it removes the folder again.
class PrivateHome {
public:
    PrivateHome()
    {
        setenv("HOME", HomeFolder().c_str(), 1);
        // Device discovery goes through the system bus, and must not find the recorders of a real network.
        setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + HomeFolder() + "/system-bus").c_str(), 1);
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR",
              "XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY", "http_proxy", "all_proxy", "ALL_PROXY"})
            unsetenv(name);
    }
    ~PrivateHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all(HomeFolder(), ignored);
    }
};

} // namespace marrowfen::test
