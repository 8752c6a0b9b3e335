#pragma once

#include "support/windowing/ChildProcess.h"

#include <list>
#include <string>

namespace marrowfen::test {

/// A network of the test's own, with nothing but loopback and a real discovery daemon. The calling thread is in it for
/// as long as the object lives, and so are the threads and programs that it starts: start the display before, and the
/// stand-in servers after.
class LocalNetwork {
public:
    LocalNetwork();
    LocalNetwork(const LocalNetwork&) = delete;
    LocalNetwork& operator=(const LocalNetwork&) = delete;
    ~LocalNetwork();

    static constexpr char kNotPermitted[] = "This user may not make a network namespace.";
    /// If not, skip the test.
    bool Exists() const { return mExists; }

    /// Announces a web service, and returns once the daemon offers it.
    void Announce(const std::string& name, int port);

private:
    void Start(const std::vector<std::string>& command, const std::string& signOfLife);

    const int mOuterNetwork;
    const bool mExists;
    std::list<ChildProcess> mPrograms;
};

} // namespace marrowfen::test
