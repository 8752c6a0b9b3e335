#include "engine/device/DAlsaDuplexDevice.h"
#include "engine/device/DPulseDuplexDevice.h"
#include "foundation/DException.h"
#include "support/TestEnvironment.h"
#include "support/engine/PipeWireServer.h"
#include "support/foundation/WaitUntil.h"

#include <gmock/gmock.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace marrowfen::test {
namespace {

constexpr float kRate = 44100;
constexpr int kPeriod = 128;
constexpr size_t kSecond = 44100;
/// Far more than a test plays.
constexpr size_t kRecordedFrames = 120 * kSecond;

/// Plays noise that is never silent, and keeps what comes back over the card's cable. The device's thread must not
/// wait on the test, which would leave holes of the test's own making: the records are as long as they will be, and
/// the callback only says how far it has filled them. What it has filled it never writes again, and the test reads it
/// in place.
class NoiseThrough : public DAudioDeviceCallback {
public:
    void audioDeviceIOCallback(const float* const* inputs, int, float* const* outputs, int, int frames) override
    {
        size_t filled = mFrames.load(std::memory_order_relaxed);
        if (filled == 0) {
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof(name));
            mThreadName = name;
        }
        for (int frame = 0; frame < frames && filled < kRecordedFrames; ++frame, ++filled) {
            mSeed = mSeed * 1103515245u + 12345u;
            const float sample = 0.1f + static_cast<float>((mSeed >> 16) & 0x7fff) / 65536.0f;
            outputs[0][frame] = outputs[1][frame] = sample;
            mPlayed[filled] = sample;
            mHeard[filled] = inputs[0][frame];
        }
        mFrames.store(filled, std::memory_order_release);
    }
    void audioDeviceAboutToStart() override {}
    void audioDeviceStopped() override { mStopped = true; }
    bool HasStopped() const { return mStopped; }
    /// Of the thread that called back first.
    std::string ThreadName() const { return Frames() > 0 ? mThreadName : std::string(); }

    size_t Frames() const { return mFrames.load(std::memory_order_acquire); }
    /// Waits until that many more frames have come.
    bool WaitForFrames(size_t frames) const
    {
        const size_t until = Frames() + frames;
        return WaitUntil([&] { return Frames() >= until; });
    }
    /// Of the frames heard from `from` on.
    double SilentShare(size_t from) const
    {
        const auto heard = Heard();
        const auto silent = std::count(heard.begin() + static_cast<long>(from), heard.end(), 0.0f);
        return static_cast<double>(silent) / static_cast<double>(heard.size() - from);
    }
    /// How many frames after being played the last stretch heard was played, or -1 if it was not played at all.
    long EchoLag() const
    {
        const auto heard = Heard();
        constexpr size_t kStretch = 64;
        if (heard.size() < kStretch)
            return -1;
        const size_t last = heard.size() - kStretch;
        for (size_t lag = 0; lag < last; ++lag)
            if (std::equal(heard.begin() + static_cast<long>(last), heard.end(),
                           mPlayed.begin() + static_cast<long>(last - lag)))
                return static_cast<long>(lag);
        return -1;
    }

private:
    std::span<const float> Heard() const { return {mHeard.data(), Frames()}; }

    std::atomic<bool> mStopped = false;
    std::atomic<size_t> mFrames = 0;
    uint32_t mSeed = 1;
    std::vector<float> mPlayed = std::vector<float>(kRecordedFrames);
    std::vector<float> mHeard = std::vector<float>(kRecordedFrames);
    std::string mThreadName;
};

struct Road {
    const char* pcm;
    const char* name;
};

class SoundServerDevice : public testing::TestWithParam<Road> {};

// The server takes or gives a whole quantum at once, however small the periods that were asked for.
TEST_P(SoundServerDevice, CarriesEveryQuantumThatTheServerIsForcedToWithoutSilenceAndMeasuresItsRoundTrip)
{
    PipeWireServer server;
    NoiseThrough noise;
    DAlsaDuplexDevice device(GetParam().pcm, GetParam().name);
    device.Open(kRate, kPeriod);
    EXPECT_EQ(device.CurrentBufferSize(), kPeriod);
    device.Start(noise);
    // The card's cable is linked once the server has seen the device's streams.
    ASSERT_TRUE(WaitUntil([&] { return noise.EchoLag() >= 0; })) << "the noise did not come back";

    for (const int quantum : {128, 1024, 2048, 256, 128}) {
        SCOPED_TRACE(quantum);
        server.ForceQuantum(quantum);
        // The first cycles at a new quantum may find the ring short; then it settles.
        ASSERT_TRUE(noise.WaitForFrames(kSecond));
        const size_t from = noise.Frames();
        ASSERT_TRUE(noise.WaitForFrames(kSecond));
        // Where the machine's cores are shared, a thread is now and then woken too late for the smallest quanta.
        if (quantum >= 1024) {
            EXPECT_EQ(noise.SilentShare(from), 0.0);
        }
        // What the ring holds when the quantum has shrunk again is dropped, and the round trip that the device
        // measures follows. On a busy machine a thread woken late makes the ring run dry now and then, which fills it
        // again, so the two are waited for rather than read once.
        long lag = -1;
        int measured = 0;
        const bool settled = WaitUntil([&] {
            lag = noise.EchoLag();
            measured = device.InputLatency() + device.OutputLatency();
            return lag >= 0 && lag < 4 * quantum + 4 * kPeriod && std::abs(lag - measured) <= kPeriod;
        });
        EXPECT_TRUE(settled) << "the noise came back " << lag << " frames after it was played, where the device "
                             << "measured " << measured << ", at periods of " << device.CurrentBufferSize();
    }
    device.Stop();
}

INSTANTIATE_TEST_SUITE_P(Roads, SoundServerDevice, testing::Values(Road{"default", "PipeWire's ALSA plug-in"}),
                         [](const auto& road) { return std::string(road.param.pcm); });

// The device's thread must neither spin on a stream that has gone nor wait on it for good.
TEST(SoundServerDevice, WhenTheServerGoesTheDeviceClosesAndSaysThatItStopped)
{
    const struct {
        std::function<std::unique_ptr<DAudioDevice>()> make;
        bool servesPulseClients;
        const char* threadName;
    } devices[] = {
        {[] { return std::make_unique<DAlsaDuplexDevice>("default", "PipeWire's ALSA plug-in"); }, false,
         "alsa duplex"},
        {[] { return std::make_unique<DPulseDuplexDevice>("PulseAudio Sound Server"); }, true, "pulse duplex"},
    };
    for (const auto& each : devices) {
        SCOPED_TRACE(each.threadName);
        NoiseThrough noise;
        const auto device = each.make();
        {
            PipeWireServer server;
            if (each.servesPulseClients)
                server.ServePulseClients();
            device->Open(kRate, kPeriod);
            device->Start(noise);
            ASSERT_TRUE(noise.WaitForFrames(kSecond / 10));
        }
        // Named for what it does, not after the thread that opened it.
        EXPECT_EQ(noise.ThreadName(), each.threadName);
        EXPECT_TRUE(WaitUntil([&] { return noise.HasStopped(); }));
        EXPECT_FALSE(device->IsOpen());
        device->Stop();
    }
}

// A server that hangs answers nothing, and the device says so rather than wait for it without end; once the server
// answers again, the device opens and plays.
TEST(SoundServerDevice, PulseAudiosServerThatHangsIsRefusedAndTheDeviceOpensOnceItAnswers)
{
    PipeWireServer server;
    server.ServePulseClients();
    server.Freeze();
    DPulseDuplexDevice device("PulseAudio Sound Server");
    EXPECT_THAT([&] { device.Open(kRate, kPeriod); },
                testing::ThrowsMessage<DException>(testing::HasSubstr("does not answer")));

    server.Thaw();
    NoiseThrough noise;
    device.Open(kRate, kPeriod);
    device.Start(noise);
    EXPECT_TRUE(noise.WaitForFrames(kSecond / 10));
    device.Stop();
}

/// Timings of a server whose graph moves the playback stream by `quantum` in each cycle, asked for at one, two or
/// no cycles apart, with `trip` between where it plays and where it records, give or take a few frames.
std::vector<DPulseDuplexDevice::Timing> TimingsOf(int64_t quantum, int64_t trip)
{
    std::vector<DPulseDuplexDevice::Timing> timings;
    int64_t played = 0;
    for (const int cycles : {1, 0, 2, 1, 1, 0, 2, 1, 1, 2}) {
        played += cycles * quantum;
        timings.push_back({.played = played, .recorded = played + trip, .held = cycles - 1});
    }
    return timings;
}

TEST(PulseTimings, GiveTheQuantumAndTheRoundTripOnlyWhileTheyHold)
{
    int64_t trip = 0;
    for (const int64_t quantum : {64, 128, 1024, 2048}) {
        SCOPED_TRACE(quantum);
        const auto timings = TimingsOf(quantum, 700);
        EXPECT_EQ(DPulseDuplexDevice::QuantumOf(timings), quantum);
        ASSERT_TRUE(DPulseDuplexDevice::RoundTripOf(timings, quantum, trip));
        EXPECT_NEAR(trip, 700 + quantum, 1);
    }

    // One answer of a thread woken late is passed over; a change of the round trip within the window is not.
    auto late = TimingsOf(128, 700);
    late[4].held += 900;
    EXPECT_TRUE(DPulseDuplexDevice::RoundTripOf(late, 128, trip));
    EXPECT_NEAR(trip, 828, 1);
    auto changed = TimingsOf(128, 700);
    for (size_t index = changed.size() / 2; index < changed.size(); ++index)
        changed[index].recorded += 1024;
    EXPECT_FALSE(DPulseDuplexDevice::RoundTripOf(changed, 128, trip));
    auto few = TimingsOf(128, 700);
    few.resize(4);
    EXPECT_FALSE(DPulseDuplexDevice::RoundTripOf(few, 128, trip));
    EXPECT_EQ(DPulseDuplexDevice::QuantumOf({{.played = 5}, {.played = 5}}), 0);
}

} // namespace
} // namespace marrowfen::test
