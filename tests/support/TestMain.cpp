#include "support/PrivateHome.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const marrowfen::test::PrivateHome home;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

/// ThreadSanitizer cannot see how the JACK server orders its clients' turns at their shared buffers, and JUCE's JACK
/// device changes its port sets and its client without a lock.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:JackProbe::Client::Cycle\n"
           "race:JackAudioIODevice::updateActivePorts\n"
           "race:JackAudioIODevice::infoShutdownCallback\n";
}
