#pragma once

#include <pthread.h>

#include <type_traits>

namespace marrowfen {

/// libjack ends its threads by cancelling them asynchronously, wherever they are: jack_deactivate its process thread,
/// jack_client_close its notification thread. A callback of ours cut short would leave its lock held for good or an
/// object half updated, or unwind through a frame that must not throw, which ends the process. So each of our
/// callbacks on libjack's threads runs through this, with cancellation held off; a cancellation that came meanwhile
/// ends the thread as the callback returns into libjack. Not noexcept, for that reason.
template <class Callback>
auto WithoutCancellation(Callback&& callback) -> decltype(callback())
{
    int former = PTHREAD_CANCEL_ENABLE;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &former);
    if constexpr (std::is_void_v<decltype(callback())>) {
        callback();
        pthread_setcancelstate(former, nullptr);
    } else {
        auto result = callback();
        pthread_setcancelstate(former, nullptr);
        return result;
    }
}

} // namespace marrowfen
