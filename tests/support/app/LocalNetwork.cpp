/*
 * Moves the calling thread into a fresh network namespace and runs a message bus and a discovery
 * daemon there. Each program goes through Start, which waits for a telling line in its log, so
 * that the next one can rely on it. The destructor ends the programs and takes the thread back to
 * the network it came from.
 */
#include "support/app/LocalNetwork.h"

#include "foundation/DException.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/DPath.h"
#include "support/TestEnvironment.h"
#include "support/foundation/WaitUntil.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace marrowfen::test {

namespace {

constexpr char kBusSettings[] = R"(<busconfig>
  <listen>%s</listen>
  <policy context="default">
    <allow user="*"/> <allow own="*"/> <allow send_destination="*"/> <allow receive_sender="*"/>
  </policy>
</busconfig>)";

constexpr char kDaemonSettings[] = "[server]\nallow-interfaces=lo\nuse-ipv6=no\n";

} // namespace

LocalNetwork::LocalNetwork()
    : mOuterNetwork(open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC)), mExists(unshare(CLONE_NEWNET) == 0)
{
    if (!mExists)
        return;
    // Loopback is down in a new namespace.
    if (const CommandResult result = RunCommand("ip link set lo up"); result.status != 0)
        throw DException(result.output);

    const std::string folder = MakeScratchFolder();
    // The bus listens at the address that PrivateHome has put into the environment, which is where
    // clients look for it. That variable must be set by now.
    WriteFile(folder + "/bus.conf", Format(kBusSettings, getenv("DBUS_SYSTEM_BUS_ADDRESS")));
    Start({"dbus-daemon", "--nofork", "--print-address", "--config-file=" + folder + "/bus.conf"}, "guid=");

    // The daemon insists on its folder in /run, so it gets an empty /run to itself.
    WriteFile(folder + "/avahi.conf", kDaemonSettings);
    // The mount namespace confines the empty /run to this program. With exec the daemon takes the
    // shell's place, so the child process is the daemon itself. The settings file arrives as $0.
    Start({"unshare", "--mount", "sh", "-c",
           "mount -t tmpfs none /run && exec avahi-daemon --no-drop-root --no-chroot --no-rlimits -f \"$0\"",
           folder + "/avahi.conf"},
          "Server startup complete");
}

LocalNetwork::~LocalNetwork()
{
    // Last started, first ended, so that the daemon goes before the bus it uses.
    while (!mPrograms.empty())
        mPrograms.pop_back();
    if (mExists)
        setns(mOuterNetwork, CLONE_NEWNET);
    close(mOuterNetwork);
}

void LocalNetwork::Announce(const std::string& name, int port)
{
    // The announcement lasts as long as avahi-publish runs, so the program stays in the list.
    Start({"avahi-publish", "--service", name, "_http._tcp", std::to_string(port)}, "Established");
}

void LocalNetwork::Start(const std::vector<std::string>& command, const std::string& signOfLife)
{
    const std::string log = MakeScratchFolder() + "/log";
    mPrograms.emplace_back(command, log);
    // The log may not exist yet, and ReadFile would throw.
    if (!WaitUntil([&] { return DPath::IsFile(log) && Contains(ReadFile(log), signOfLife); }))
        throw DException(command.front() + " did not start: " + ReadFile(log));
}

} // namespace marrowfen::test
