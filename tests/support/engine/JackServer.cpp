#include "support/engine/JackServer.h"

#include "support/TestEnvironment.h"
#include "support/foundation/WaitUntil.h"

#include <fcntl.h>
#include <jack/jack.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace marrowfen::test {

namespace {

/// Two of the eight are left for the user's own servers.
constexpr int kSlotCount = 6;
constexpr int64_t kSlotWaitMilliseconds = 240'000;
/// A wait this long is said on the standard error, which a test that the test runner kills still leaves behind: a test
/// that spent most of its time waiting for a slot must not pass for one that hung.
constexpr auto kSlotWaitWorthSaying = std::chrono::seconds(10);

/// How long the server waits for a client in each cycle.
constexpr char kClientTimeoutMilliseconds[] = "5000";

/// A JACK client's socket lies in /dev/shm and is named after the client alone, so clients of the same name trip over
/// each other even on different servers. False where the user may not make a mount namespace.
bool MakeSharedMemoryPrivate()
{
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", "/dev/shm", "tmpfs", 0, nullptr) == 0;
}

/// A process whose server was killed under its clients has been seen to hang after main had returned.
void SkipLibraryCleanUpAtExit()
{
    const auto leave = [](int status, void*) {
        std::fflush(nullptr);
        _exit(status);
    };
    on_exit(leave, nullptr);
}

bool ServerAnswers()
{
    jack_client_t* client = jack_client_open("knock", JackNoStartServer, nullptr);
    if (client)
        jack_client_close(client);
    return client != nullptr;
}

} // namespace

void UseAlsaConfiguration(const std::string& text)
{
    const std::string path = MakeScratchFolder() + "/alsa.conf";
    WriteFile(path, text);
    setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
}

void HideAudioDevices()
{
    UseAlsaConfiguration("");
    setenv("JACK_DEFAULT_SERVER", "fretgrove-test-none", 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    // Nor is there a PipeWire session, which the program would wait for.
    setenv("PIPEWIRE_RUNTIME_DIR", (MakeScratchFolder() + "/no-pipewire").c_str(), 1);
}

JackServer::JackServer(int sampleRate, int bufferSize, JackPacing pacing)
    : mSampleRate(sampleRate), mBufferSize(bufferSize), mPacing(pacing)
{
    std::signal(SIGPIPE, SIG_IGN);
    jack_set_error_function([](const char*) {});
    HideAudioDevices();
    TakeSlot();
    setenv("JACK_DEFAULT_SERVER", mName.c_str(), 1);
    Start();
}

JackServer::~JackServer()
{
    End(SIGTERM);
    close(mSlotFile);
    HideAudioDevices();
}

/// A slot's server always has the same name, which lets it reclaim the place that a killed one left in JACK's table.
void JackServer::TakeSlot()
{
    static const int slotCount = MakeSharedMemoryPrivate() ? kSlotCount : 1;
    const auto tryEach = [&] {
        for (int slot = 0; slot < slotCount; ++slot) {
            mName = "fretgrove-test-" + std::to_string(slot);
            mSlotFile = open(("/tmp/" + mName + ".lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
            if (flock(mSlotFile, LOCK_EX | LOCK_NB) == 0)
                return true;
            close(mSlotFile);
        }
        return false;
    };
    const auto asked = std::chrono::steady_clock::now();
    const bool taken = WaitUntil(tryEach, kSlotWaitMilliseconds);
    const auto waited = std::chrono::steady_clock::now() - asked;
    if (waited >= kSlotWaitWorthSaying)
        std::fprintf(stderr, "Waited %lld s for a slot for a JACK server.\n",
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(waited).count()));
    if (!taken)
        throw std::runtime_error("No slot for a JACK server came free.");
}

void JackServer::Start()
{
    const std::string log = MakeScratchFolder() + "/jackd.log";
    const std::string rate = std::to_string(mSampleRate);
    const std::string period = std::to_string(mBufferSize);

    mProcess = fork();
    if (mProcess == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
        if (mPacing == JackPacing::Clock)
            execlp("jackd", "jackd", "-n", mName.c_str(), "-R", "-d", "dummy", "-r", rate.c_str(), "-p", period.c_str(),
                   nullptr);
        else
            execlp("jackd", "jackd", "-n", mName.c_str(), "-R", "-S", "-t", kClientTimeoutMilliseconds, "-d", "dummy",
                   "-r", rate.c_str(), "-p", period.c_str(), nullptr);
        _exit(EXIT_FAILURE);
    }
    if (mProcess < 0 || !WaitUntil(ServerAnswers)) {
        Kill();
        throw std::runtime_error("jackd did not start: " + ReadFile(log));
    }
}

void JackServer::Start(int bufferSize)
{
    mBufferSize = bufferSize;
    Start();
}

void JackServer::Kill()
{
    SkipLibraryCleanUpAtExit();
    End(SIGKILL);
}

void JackServer::Freeze()
{
    kill(mProcess, SIGSTOP);
}

void JackServer::Thaw()
{
    kill(mProcess, SIGCONT);
}

void JackServer::End(int signal)
{
    const pid_t process = std::exchange(mProcess, 0);
    if (process <= 0)
        return;
    kill(process, signal);
    kill(process, SIGCONT);
    if (!WaitUntil([&] { return waitpid(process, nullptr, WNOHANG) != 0; })) {
        kill(process, SIGKILL);
        waitpid(process, nullptr, 0);
    }
}

} // namespace marrowfen::test
