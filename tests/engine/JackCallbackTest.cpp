#include "engine/device/DJackCallback.h"
#include "support/engine/JackServer.h"
#include "support/foundation/WaitUntil.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <mutex>

namespace marrowfen::test {
namespace {

/// A place in a callback that the callback takes a while to leave, holding a lock as it goes through it.
struct KnownPlace {
    /// Once only: the later calls pass straight through.
    void GoThrough()
    {
        if (armed.exchange(false))
            WithoutCancellation([this] { Sit(); });
    }

    void Sit()
    {
        held.lock();
        inside = true;
        // Busy rather than asleep: an asynchronous cancellation strikes anywhere, a deferred one only in a sleep.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < end) {
        }
        held.unlock();
        finished = true;
    }

    std::atomic<bool> armed = true;
    std::atomic<bool> inside = false;
    std::atomic<bool> finished = false;
    std::mutex held;
};

struct Case {
    const char* name;
    /// Has libjack call the place on one of its threads.
    void (*listen)(jack_client_t* client, KnownPlace& place);
    /// Ends that thread while the callback is inside.
    void (*end)(jack_client_t* client);
    bool endClosesTheClient;
};

const Case kCases[] = {
    {"ProcessThreadDeactivated",
     [](jack_client_t* client, KnownPlace& place) {
         jack_set_process_callback(
             client,
             [](jack_nframes_t, void* place) {
                 static_cast<KnownPlace*>(place)->GoThrough();
                 return 0;
             },
             &place);
     },
     [](jack_client_t* client) { jack_deactivate(client); }, false},
    {"NotificationThreadClosed",
     [](jack_client_t* client, KnownPlace& place) {
         jack_set_client_registration_callback(
             client, [](const char*, int, void* place) { static_cast<KnownPlace*>(place)->GoThrough(); }, &place);
     },
     [](jack_client_t* client) { jack_client_close(client); }, true},
};

class JackCallback : public testing::TestWithParam<Case> {};

// Without the cancellation held off, libjack cuts the callback short in the middle, with its lock still held.
TEST_P(JackCallback, LeftWhileInsideFinishesBeforeItsThreadEnds)
{
    // Paced by the clock, as a desktop runs it: one that waits for its clients lets a cycle end before it deactivates.
    JackServer server(44100, 256, JackPacing::Clock);
    jack_client_t* client = jack_client_open("known place", JackNoStartServer, nullptr);
    ASSERT_NE(client, nullptr);
    KnownPlace place;
    GetParam().listen(client, place);
    ASSERT_EQ(jack_activate(client), 0);
    // Another client's arrival is news for the notification thread.
    jack_client_t* news = jack_client_open("news", JackNoStartServer, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return place.inside.load(); }));

    GetParam().end(client);
    EXPECT_TRUE(place.finished);
    EXPECT_TRUE(place.held.try_lock());
    place.held.unlock();
    if (!GetParam().endClosesTheClient)
        jack_client_close(client);
    jack_client_close(news);
}

INSTANTIATE_TEST_SUITE_P(Threads, JackCallback, testing::ValuesIn(kCases),
                         [](const auto& threads) { return std::string(threads.param.name); });

} // namespace
} // namespace marrowfen::test
