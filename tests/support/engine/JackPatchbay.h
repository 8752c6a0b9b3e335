#pragma once

#include <string>
#include <vector>

struct _jack_client; // libjack's client, as its own header names it

namespace marrowfen::test {

/// A client of the running JackServer that does what a musician does in a patchbay. Its own ports, which carry nothing,
/// let it stand in for a client of another shape, such as a sound server's card.
class JackPatchbay {
public:
    explicit JackPatchbay(const std::string& clientName = "patchbay");
    JackPatchbay(const JackPatchbay&) = delete;
    JackPatchbay& operator=(const JackPatchbay&) = delete;
    ~JackPatchbay();

    /// In this order. What the client sends is an input of the program's, and what it receives an output.
    void AddSendingPorts(const std::vector<std::string>& names);
    void AddReceivingPorts(const std::vector<std::string>& names);

    /// Full port names, "client:port". Throws when the server refuses.
    void Connect(const std::string& from, const std::string& to);
    void Disconnect(const std::string& from, const std::string& to);
    bool AreConnected(const std::string& from, const std::string& to) const;
    /// What a port is connected to.
    std::vector<std::string> ConnectionsOf(const std::string& port) const;

private:
    void AddPorts(const std::vector<std::string>& names, unsigned long direction);

    ::_jack_client* mJack = nullptr;
};

} // namespace marrowfen::test
