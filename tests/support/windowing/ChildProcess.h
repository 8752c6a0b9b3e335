#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace marrowfen::test {

/// A program that a test has started. It inherits the test's environment, and is killed when this object goes, or when
/// the thread that started it ends, so that not even a crashed test leaves it behind.
class ChildProcess {
public:
    /// Its standard output and error go to `logPath`.
    explicit ChildProcess(const std::vector<std::string>& arguments, const std::string& logPath = "/dev/null");
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t Id() const { return mId; }
    bool IsRunning();
    void Signal(int signal);
    /// The exit status, or 128 plus the signal that ended it. Nothing when it is still running after the test timeout.
    std::optional<int> Wait();

private:
    pid_t mId = 0;
    std::optional<int> mStatus;
};

} // namespace marrowfen::test
