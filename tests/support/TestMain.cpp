#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

/// Keeps the tests, and the programs they start, away from the user's files and desktop.
void MoveIntoPrivateHome(const std::string& home)
{
    setenv("HOME", home.c_str(), 1);
    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR",
          "XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY", "http_proxy", "all_proxy", "ALL_PROXY"})
        unsetenv(name);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string home = marrowfen::test::HomeFolder();
    MoveIntoPrivateHome(home);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();

    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}

/// ThreadSanitizer cannot see how the JACK server orders its clients' turns at their shared buffers, and JUCE's JACK
/// device changes its port sets and its client without a lock.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:JackProbe::Client::Cycle\n"
           "race:JackAudioIODevice::updateActivePorts\n"
           "race:JackAudioIODevice::infoShutdownCallback\n";
}
