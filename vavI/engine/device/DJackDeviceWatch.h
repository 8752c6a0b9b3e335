#pragma once

#include "foundation/DSemaphore.h"
#include "foundation/DThread.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace marrowfen {

/// Looks out for an audio device, on a thread of its own: a musician may start their server after the program, or start
/// it again after a crash, and a sound server's stream may stall. A JACK device is there once its server lists it;
/// any other, once ALSA's default device opens, since that is the way in to a sound server, and PipeWire once its graph
/// has audio ports. It looks twice a second, and only while asked to: through the device list's client while one of
/// ours is on the server, and otherwise through a client of its own for a moment; never while one of ours comes or
/// goes, nor while a server hangs. Any thread.
class DJackDeviceWatch {
public:
    enum class Start {
        /// As soon as the device is listed.
        Now,
        /// Once what the server lists differs from the look before, with the device among it: a device that is listed
        /// already has been tried.
        AfterAChange,
    };
    using Arrival = std::function<void()>;

    DJackDeviceWatch();
    ~DJackDeviceWatch();

    /// Whether JACK would name a device so, as DAudioDeviceList does.
    static bool IsJackDeviceName(const std::string& name);

    /// Calls `arrived` once, on the watch's thread, when the device of that name is there, or any device for an empty
    /// name. Replaces any earlier look.
    void LookFor(const std::string& name, Start start, Arrival arrived);
    /// Waits for a look in progress.
    void Stop();

private:
    /// What is listed at the first look is `untried` when a server hung meanwhile.
    void Watch(const std::string& name, Start start, bool untried, const Arrival& arrived);
    /// With the mutex held.
    void EndLook();

    std::mutex mMutex; // Guards the thread.
    DSemaphore mWakeUp{"jack device watch"};
    std::unique_ptr<DThread> mThread;
    /// How many times the servers had stopped answering at the look before. Guarded by the mutex.
    int mHangs;
};

} // namespace marrowfen
