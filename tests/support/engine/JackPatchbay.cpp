/*
 * Makes and breaks connections between JACK ports from a client of its own, and reads them back.
 * The constructor joins the server's graph, and the ports added later belong to that client until
 * the destructor closes it. Changes that the server refuses are thrown as errors, while queries
 * about an unknown port just come back empty or false.
 */
#include "support/engine/JackPatchbay.h"

#include <jack/jack.h>

#include <stdexcept>

namespace marrowfen::test {

// With JackNoStartServer, opening fails when no server runs instead of starting one. JACK may
// alter a client name already in use, and full port names then begin with the altered one.
JackPatchbay::JackPatchbay(const std::string& clientName)
    : mJack(jack_client_open(clientName.c_str(), JackNoStartServer, nullptr))
{
    if (!mJack)
        throw std::runtime_error("The patchbay found no JACK server.");
    // A client that does nothing in its cycles is still waited for in each of them.
    jack_set_process_callback(
        mJack, [](jack_nframes_t, void*) { return 0; }, nullptr);
    if (jack_activate(mJack) != 0)
        throw std::runtime_error("The patchbay could not join the server's graph.");
}

JackPatchbay::~JackPatchbay()
{
    jack_client_close(mJack);
}

void JackPatchbay::AddSendingPorts(const std::vector<std::string>& names)
{
    AddPorts(names, JackPortIsOutput);
}

void JackPatchbay::AddReceivingPorts(const std::vector<std::string>& names)
{
    AddPorts(names, JackPortIsInput);
}

void JackPatchbay::AddPorts(const std::vector<std::string>& names, unsigned long direction)
{
    for (const std::string& name : names)
        if (!jack_port_register(mJack, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, direction, 0))
            throw std::runtime_error("The patchbay could not add the port " + name + ".");
}

void JackPatchbay::Connect(const std::string& from, const std::string& to)
{
    // JACK also reports an error for a connection that already exists, so connecting the same pair
    // twice throws.
    if (jack_connect(mJack, from.c_str(), to.c_str()) != 0)
        throw std::runtime_error("The server would not connect " + from + " to " + to + ".");
}

void JackPatchbay::Disconnect(const std::string& from, const std::string& to)
{
    if (jack_disconnect(mJack, from.c_str(), to.c_str()) != 0)
        throw std::runtime_error("The server would not disconnect " + from + " from " + to + ".");
}

bool JackPatchbay::AreConnected(const std::string& from, const std::string& to) const
{
    const jack_port_t* port = jack_port_by_name(mJack, from.c_str());
    return port && jack_port_connected_to(port, to.c_str()) != 0;
}

std::vector<std::string> JackPatchbay::ConnectionsOf(const std::string& port) const
{
    const jack_port_t* found = jack_port_by_name(mJack, port.c_str());
    std::vector<std::string> names;
    if (!found)
        return names;
    // Unlike jack_port_get_connections, this also works for ports of other clients. It gives null
    // for a port without connections, and otherwise a null-terminated array that the caller must
    // release with jack_free, so the names are copied first.
    const char** connections = jack_port_get_all_connections(mJack, found);
    for (const char** name = connections; name && *name; ++name)
        names.emplace_back(*name);
    jack_free(static_cast<void*>(connections));
    return names;
}

} // namespace marrowfen::test
