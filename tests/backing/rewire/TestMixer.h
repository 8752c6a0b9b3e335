#pragma once

#include "backing/rewire/ReWireRecords.h"

#include <atomic>
#include <string>
#include <vector>

namespace marrowfen::test {

/// Plays `level` on its first channel, twice that on its second, and so on, while the host plays.
struct TestDevice {
    std::string name;
    float level = 0;
    int channels = 2;
    bool opens = true;
    bool mayClose = true;
    bool throws = false;
    /// Given to the host in the next block.
    std::vector<ReWireEvent> events = {};

    bool isOpen = false;
    int blocks = 0;
    ReWireDriveInput lastInput = {};
};

/// How the test library behaves, and what it has seen. The test owns it, and points the library's variable
/// "testMixer" at it.
struct TestMixer {
    std::vector<TestDevice> devices;
    bool opens = true;
    bool isOpen = false;
    std::atomic<int> idleCalls = 0;
};

} // namespace marrowfen::test
