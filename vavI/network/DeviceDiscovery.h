#pragma once

#include <cstdint>
#include <string>

namespace marrowfen {

/// A phone or tablet whose recorder app offers its songs on the local network.
struct DMobileDevice {
    int32_t interfaceIndex = 0;
    std::string serviceName;
    std::string serviceType;
    std::string domain;
    /// In numbers, since few systems resolve ".local" names. Empty when no device was found.
    std::string host;
    uint16_t port = 0;

    /// Where its web server is, ending with "/".
    std::string Address() const { return "http://" + host + ":" + std::to_string(port) + "/"; }
};

/// Listens until the network has been quiet for a second, and gives the recorder that was heard last. Without a
/// discovery daemon it finds nothing, at once. Not for the main thread.
DMobileDevice BrowseForMobileDevice();

} // namespace marrowfen
