#include "engine/device/DPulseDuplexDevice.h"

#include "engine/device/DServerCalls.h"
#include "foundation/DException.h"
#include "foundation/DebugLog.h"

#include <pthread.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

namespace marrowfen {

namespace {

constexpr size_t kFrameBytes = DSoundServerDevice::kChannels * sizeof(float);
/// Room for the largest quantum that a server is known to force, with our periods on top.
constexpr int64_t kMostQueuedFrames = 16384;
/// What the playback queue holds beyond what the server takes next, as on ALSA's way in to PipeWire.
constexpr int kQueuedPeriods = 3;
constexpr int kLeastQueuedFrames = 384;
/// What the playback queue gains once the graph's quantum has risen, in quanta. PipeWire's server of this kind takes
/// the whole of a large quantum at once, and on a busy machine the device's periods reach it unevenly: once each stream
/// had a connection of its own, one quantum more carried its playback at 1024 and 2048 frames without running dry,
/// and each quantum more is that much more delay.
constexpr int64_t kQuantaAhead = 1;
constexpr int kWindowMilliseconds = 200;
/// How often the server is asked where its streams are: within two cycles of a graph at 128 frames, so that the
/// playback stream is now and then seen to move by a single quantum. Asked every 10 ms, a quantum of 128 was taken for
/// 256 or 384.
constexpr auto kTimingInterval = std::chrono::microseconds(4000);
/// The server's answers of one window agree to within this; their times are those of a busy machine's threads.
constexpr int64_t kTimingJitter = 48;
constexpr size_t kLeastTimings = 8;
/// A round trip that moves by less than this is the same one.
constexpr int kLatencyJitter = 32;
constexpr int kThreadPriority = 70;
constexpr char kThreadName[] = "pulse duplex";
constexpr char kLoopThreadName[] = "pulse loop";
constexpr char kPipeWire[] = "PipeWire";

/// A server's positions are signed: one that has played on past what it was given is ahead of the stream's end.
int64_t Frames(int64_t bytes)
{
    return bytes / static_cast<int64_t>(kFrameBytes);
}

double Seconds(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

} // namespace

/// The server's connection and the two streams, run by libpulse's own thread, and what that thread learns.
struct DPulseDuplexDevice::Server {
    pa_threaded_mainloop* loop = nullptr;
    /// The playback stream's connection, and the record stream's. PipeWire's server of this kind holds back what a
    /// record stream has taken in for as long as anything else waits to be sent on its connection, and the playback
    /// stream's request for more goes out in the same cycle, just before: on a busy machine the record stream then
    /// reached the device a dozen quanta late, and the playback, written as the record comes, ran dry meanwhile.
    pa_context* context = nullptr;
    pa_context* recordContext = nullptr;
    pa_stream* playback = nullptr;
    pa_stream* record = nullptr;
    pa_time_event* timer = nullptr;
    float sampleRate = 0;
    bool isPipeWire = false;
    int timingsAwaited = 0;
    std::vector<Timing> timings;
    /// The frames that the device has written to the playback stream, and had written when the server was last asked.
    int64_t written = 0;
    int64_t writtenWhenAsked = 0;
    /// The least that the playback stream held over the window, of what the server had been given for certain.
    int64_t leastQueued = INT64_MAX;
    bool underflowed = false;
    bool loopPriorityRaised = false;
    /// A server that hangs answers nothing, and what waits for its answer would wait for good: one that has not
    /// answered in time counts as gone.
    bool answerLate = false;

    ~Server()
    {
        if (!loop)
            return;
        pa_threaded_mainloop_stop(loop);
        CloseStreams();
        for (pa_context* connection : {context, recordContext})
            if (connection) {
                pa_context_disconnect(connection);
                pa_context_unref(connection);
            }
        pa_threaded_mainloop_free(loop);
    }

    void CloseStreams()
    {
        if (timer) {
            pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
            api->time_free(timer);
            timer = nullptr;
        }
        for (pa_stream** stream : {&playback, &record})
            if (*stream) {
                pa_stream_disconnect(*stream);
                pa_stream_unref(*stream);
                *stream = nullptr;
            }
        timingsAwaited = 0;
    }

    bool IsGood() const
    {
        const auto good = [](pa_stream* stream) { return !stream || PA_STREAM_IS_GOOD(pa_stream_get_state(stream)); };
        const auto connected = [](pa_context* connection) {
            return connection && PA_CONTEXT_IS_GOOD(pa_context_get_state(connection));
        };
        return !answerLate && connected(context) && connected(recordContext) && good(playback) && good(record);
    }

    void Wait() { pa_threaded_mainloop_wait(loop); }

    /// Waits, under the lock, until the server has answered so, for DServerCalls::kAnswerMicroseconds at most.
    void WaitForAnswer(const std::function<bool()>& answered)
    {
        pa_time_event* deadline =
            pa_context_rttime_new(context, pa_rtclock_now() + DServerCalls::kAnswerMicroseconds, OnLate, this);
        while (IsGood() && !answered())
            Wait();
        if (deadline)
            pa_threaded_mainloop_get_api(loop)->time_free(deadline);
    }

    /// Waits, under the lock, for an operation of the server's, which signals as it ends.
    void Await(pa_operation* operation)
    {
        if (!operation)
            return;
        WaitForAnswer([&] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
        pa_operation_unref(operation);
    }

    /// What the device writes reaches the server only once this thread, libpulse's, sends it, and what the server
    /// records reaches the device only once this thread has taken it in; on a busy machine a thread of ordinary
    /// priority is held up for milliseconds in between. Called on this thread.
    void RaiseLoopPriority()
    {
        if (std::exchange(loopPriorityRaised, true))
            return;
        sched_param priority{.sched_priority = kThreadPriority - 1};
        if (const int error = pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority); error != 0)
            DebugLog("PULSE DUPLEX: no real-time priority for the server's loop: %s\n", std::strerror(error));
    }

    static void Signal(pa_threaded_mainloop* loop) { pa_threaded_mainloop_signal(loop, 0); }
    static void OnContext(pa_context*, void* data)
    {
        auto* server = static_cast<Server*>(data);
        server->RaiseLoopPriority();
        Signal(server->loop);
    }
    static void OnStream(pa_stream*, void* server) { Signal(static_cast<Server*>(server)->loop); }
    static void OnData(pa_stream*, size_t, void* server) { Signal(static_cast<Server*>(server)->loop); }
    static void OnDone(pa_stream*, int, void* server) { Signal(static_cast<Server*>(server)->loop); }
    static void OnUnderflow(pa_stream*, void* server) { static_cast<Server*>(server)->underflowed = true; }
    static void OnLate(pa_mainloop_api*, pa_time_event*, const timeval*, void* data)
    {
        auto* server = static_cast<Server*>(data);
        server->answerLate = true;
        Signal(server->loop);
    }

    static void OnServerInfo(pa_context*, const pa_server_info* info, void* data)
    {
        auto* server = static_cast<Server*>(data);
        server->isPipeWire = info && info->server_name && std::strstr(info->server_name, kPipeWire);
        Signal(server->loop);
    }

    void StartTimer()
    {
        timer = pa_context_rttime_new(context, pa_rtclock_now() + kTimingInterval.count(), OnTimer, this);
    }

    /// Asks for both streams' timing at once, unless the last answers are still on their way.
    static void OnTimer(pa_mainloop_api*, pa_time_event* event, const timeval*, void* data)
    {
        auto* server = static_cast<Server*>(data);
        if (server->timingsAwaited == 0 && server->IsGood()) {
            server->writtenWhenAsked = server->written;
            for (pa_stream* stream : {server->playback, server->record})
                if (pa_operation* operation = pa_stream_update_timing_info(stream, OnTiming, server)) {
                    ++server->timingsAwaited;
                    pa_operation_unref(operation);
                }
        }
        pa_context_rttime_restart(server->context, event, pa_rtclock_now() + kTimingInterval.count());
    }

    static void OnTiming(pa_stream*, int success, void* data)
    {
        auto* server = static_cast<Server*>(data);
        // Answers for streams that have closed meanwhile are not awaited.
        if (server->timingsAwaited > 0 && --server->timingsAwaited == 0 && success)
            server->NoteTiming();
    }

    void NoteTiming()
    {
        const pa_timing_info* played = pa_stream_get_timing_info(playback);
        const pa_timing_info* recorded = pa_stream_get_timing_info(record);
        if (!played || !recorded || played->read_index_corrupt || recorded->write_index_corrupt ||
            timings.size() == timings.capacity())
            return;
        const double held = static_cast<double>(played->sink_usec + recorded->source_usec) * 1e-6 +
                            Seconds(played->timestamp) - Seconds(recorded->timestamp);
        timings.push_back({.played = Frames(played->read_index),
                           .recorded = Frames(recorded->write_index),
                           .held = static_cast<int64_t>(held * sampleRate)});
        // The stream's own write index counts what was written after the question too, which the server did not have
        // when it answered: what the device writes the moment the graph has taken a cycle would hide how little was
        // left before it.
        leastQueued = std::min(leastQueued, writtenWhenAsked - Frames(played->read_index));
    }
};

DPulseDuplexDevice::DPulseDuplexDevice(std::string name) : DSoundServerDevice(std::move(name)) {}

DPulseDuplexDevice::~DPulseDuplexDevice()
{
    Stop();
    Close();
}

bool DPulseDuplexDevice::IsOpen() const
{
    if (!mServer)
        return false;
    pa_threaded_mainloop_lock(mServer->loop);
    const bool good = mServer->IsGood();
    pa_threaded_mainloop_unlock(mServer->loop);
    return good;
}

void DPulseDuplexDevice::Open(float sampleRate, int bufferSize)
{
    Stop();
    Close();
    mSampleRate = sampleRate;
    mPeriod = std::max(bufferSize, 16);
    Connect();
    const int period = mPeriod;
    mCaptured.clear();
    mCaptured.reserve(static_cast<size_t>(kMostQueuedFrames * kChannels));
    mInterleaved.assign(static_cast<size_t>(kMostQueuedFrames * kChannels), 0.0f);
    MakeChannels(period);
    DebugLog("PULSE DUPLEX: periods of %d frames%s\n", period, mServer->isPipeWire ? ", on PipeWire" : "");
}

void DPulseDuplexDevice::Connect()
{
    auto server = std::make_unique<Server>();
    server->sampleRate = mSampleRate;
    server->timings.reserve(4096);
    server->loop = pa_threaded_mainloop_new();
    if (!server->loop)
        Fail("no connection could be made");
    pa_threaded_mainloop_set_name(server->loop, kLoopThreadName);
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(server->loop);
    for (pa_context** connection : {&server->context, &server->recordContext}) {
        *connection = pa_context_new(api, "Fretgrove");
        if (!*connection)
            Fail("no connection could be made");
        pa_context_set_state_callback(*connection, Server::OnContext, server.get());
        if (pa_context_connect(*connection, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            Fail("the sound server is not there");
    }
    if (pa_threaded_mainloop_start(server->loop) < 0)
        Fail("the sound server is not there");
    pa_threaded_mainloop_lock(server->loop);
    server->WaitForAnswer([&] {
        return pa_context_get_state(server->context) == PA_CONTEXT_READY &&
               pa_context_get_state(server->recordContext) == PA_CONTEXT_READY;
    });
    if (server->IsGood())
        server->Await(pa_context_get_server_info(server->context, Server::OnServerInfo, server.get()));
    const bool good = server->IsGood();
    pa_context* refused = PA_CONTEXT_IS_GOOD(pa_context_get_state(server->context)) ? server->recordContext
                                                                                       : server->context;
    pa_threaded_mainloop_unlock(server->loop);
    if (!good)
        Fail(server->answerLate ? "its server does not answer" : pa_strerror(pa_context_errno(refused)));
    mServer = std::move(server);
}

/// Under the server's lock. Both streams start corked, the playback once it is primed.
void DPulseDuplexDevice::OpenStreams()
{
    Server& server = *mServer;
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, static_cast<uint32_t>(mSampleRate), kChannels};
    server.playback = pa_stream_new(server.context, "Fretgrove", &spec, nullptr);
    server.record = pa_stream_new(server.recordContext, "Fretgrove", &spec, nullptr);
    if (!server.playback || !server.record)
        return;
    for (pa_stream* stream : {server.playback, server.record})
        pa_stream_set_state_callback(stream, Server::OnStream, &server);
    pa_stream_set_read_callback(server.record, Server::OnData, &server);
    pa_stream_set_underflow_callback(server.playback, Server::OnUnderflow, &server);

    const auto bytes = [](int64_t frames) { return static_cast<uint32_t>(frames * kFrameBytes); };
    const uint32_t any = UINT32_MAX;
    // The queue is ours to keep; the server is asked only for a latency as small as ours. One that runs dry waits for
    // a period before it plays again, rather than play on ahead of the stream, where what comes next would be lost.
    const pa_buffer_attr playing{any, bytes(QueuedFrames()), bytes(mPeriod), bytes(mPeriod), any};
    const pa_buffer_attr recording{any, any, any, any, bytes(mPeriod)};
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(server.playback, nullptr, &playing, flags, nullptr, nullptr) < 0 ||
        pa_stream_connect_record(server.record, nullptr, &recording, flags) < 0)
        return;
    const auto ready = [&] {
        return pa_stream_get_state(server.playback) == PA_STREAM_READY &&
               pa_stream_get_state(server.record) == PA_STREAM_READY;
    };
    server.WaitForAnswer(ready);
}

void DPulseDuplexDevice::Close()
{
    mServer.reset();
}

void DPulseDuplexDevice::Start(DAudioDeviceCallback& callback)
{
    Stop();
    if (!mServer)
        Fail("it is no longer there");
    Server& server = *mServer;
    pa_threaded_mainloop_lock(server.loop);
    OpenStreams();
    bool started = server.IsGood() && server.playback && server.record;
    if (started) {
        mRead = 0;
        server.written = 0;
        mFramesToDrop = 0;
        mQuantum = 0;
        mCarried = mPeriod;
        mCaptured.clear();
        server.timings.clear();
        server.leastQueued = INT64_MAX;
        server.underflowed = false;
        WriteSilence(QueuedFrames());
        // Until the streams have run, the sizes are all there is to go by.
        mInputLatency = mPeriod.load();
        mOutputLatency = QueuedFrames();
        server.Await(pa_stream_cork(server.record, 0, Server::OnDone, &server));
        server.Await(pa_stream_cork(server.playback, 0, Server::OnDone, &server));
        server.StartTimer();
        started = server.IsGood();
    }
    pa_threaded_mainloop_unlock(server.loop);
    if (!started)
        Fail("it did not start");
    mStopping = false;
    callback.audioDeviceAboutToStart();
    mThread = std::thread([this, &callback] { Run(callback); });
}

void DPulseDuplexDevice::Stop()
{
    if (!mThread.joinable())
        return;
    mStopping = true;
    pa_threaded_mainloop_lock(mServer->loop);
    pa_threaded_mainloop_signal(mServer->loop, 0);
    pa_threaded_mainloop_unlock(mServer->loop);
    mThread.join();
    pa_threaded_mainloop_lock(mServer->loop);
    mServer->CloseStreams();
    pa_threaded_mainloop_unlock(mServer->loop);
}

void DPulseDuplexDevice::Run(DAudioDeviceCallback& callback)
{
    pthread_setname_np(pthread_self(), kThreadName);
    sched_param priority{.sched_priority = kThreadPriority};
    if (const int error = pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority); error != 0)
        DebugLog("PULSE DUPLEX: no real-time priority: %s\n", std::strerror(error));

    pa_threaded_mainloop* loop = mServer->loop;
    const int64_t framesInAWindow = static_cast<int64_t>(mSampleRate) * kWindowMilliseconds / 1000;
    int64_t concludedAt = 0;
    pa_threaded_mainloop_lock(loop);
    while (!mStopping && ReadPeriod()) {
        if (mRead - concludedAt >= framesInAWindow) {
            Conclude();
            concludedAt = mRead;
        }
        pa_threaded_mainloop_unlock(loop);
        CallBack(callback);
        pa_threaded_mainloop_lock(loop);
        WritePeriod();
    }
    if (!mServer->IsGood())
        DebugLog("PULSE DUPLEX: the server has gone: %s\n", pa_strerror(pa_context_errno(mServer->context)));
    pa_threaded_mainloop_unlock(loop);
    callback.audioDeviceStopped();
}

/// Under the server's lock. False once the device is to stop, or the server has gone.
bool DPulseDuplexDevice::ReadPeriod()
{
    Server& server = *mServer;
    const size_t wanted = static_cast<size_t>(mPeriod) * kChannels;
    while (mCaptured.size() < wanted) {
        if (mStopping || !server.IsGood())
            return false;
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(server.record, &data, &bytes) < 0)
            return false;
        if (bytes == 0) {
            server.Wait();
            continue;
        }
        const size_t samples = bytes / sizeof(float);
        // A thread held up for longer than the queue lasts loses the oldest of it, as an overrun would.
        if (mCaptured.size() + samples > mCaptured.capacity())
            mCaptured.clear();
        if (data) {
            const auto* first = static_cast<const float*>(data);
            mCaptured.insert(mCaptured.end(), first, first + samples);
        } else {
            mCaptured.insert(mCaptured.end(), samples, 0.0f);
        }
        pa_stream_drop(server.record);
    }
    TakeInput(mCaptured.data());
    mCaptured.erase(mCaptured.begin(), mCaptured.begin() + static_cast<ptrdiff_t>(wanted));
    mRead += mPeriod;
    return true;
}

/// Under the server's lock.
void DPulseDuplexDevice::WritePeriod()
{
    Server& server = *mServer;
    if (server.underflowed) {
        // A server that ran dry waits for what it missed, as the stream's prebuffer has it: the queue has grown by that
        // much already, and silence written on top would only lengthen the gap.
        server.underflowed = false;
        DebugLog("PULSE DUPLEX: playback ran dry\n");
    }
    if (mFramesToDrop > 0) {
        mFramesToDrop -= mPeriod;
        mOutputLatency = mOutputLatency - mPeriod;
        return;
    }
    GiveOutput(mInterleaved.data());
    if (pa_stream_write(server.playback, mInterleaved.data(), static_cast<size_t>(mPeriod) * kFrameBytes, nullptr, 0,
                        PA_SEEK_RELATIVE) == 0)
        server.written += mPeriod;
}

/// Under the server's lock. The round trip grows by what is written ahead, at once.
void DPulseDuplexDevice::WriteSilence(int64_t frames)
{
    frames = std::min(frames, kMostQueuedFrames);
    std::fill_n(mInterleaved.begin(), frames * kChannels, 0.0f);
    if (pa_stream_write(mServer->playback, mInterleaved.data(), static_cast<size_t>(frames) * kFrameBytes, nullptr, 0,
                        PA_SEEK_RELATIVE) != 0)
        return;
    mServer->written += frames;
    mOutputLatency = mOutputLatency + static_cast<int>(frames);
    mServer->timings.clear();
}

int DPulseDuplexDevice::QueuedFrames() const
{
    return std::max(kQueuedPeriods * mPeriod, kLeastQueuedFrames);
}

int64_t DPulseDuplexDevice::QuantumOf(const std::vector<Timing>& window)
{
    int64_t quantum = 0;
    for (size_t index = 1; index < window.size(); ++index)
        if (const int64_t step = window[index].played - window[index - 1].played; step > 0)
            quantum = quantum == 0 ? step : std::min(quantum, step);
    return quantum;
}

bool DPulseDuplexDevice::RoundTripOf(const std::vector<Timing>& window, int64_t quantum, int64_t& roundTrip)
{
    if (window.size() < kLeastTimings)
        return false;
    std::vector<int64_t> trips;
    for (const Timing& timing : window)
        trips.push_back(timing.recorded - timing.played + timing.held);
    std::ranges::sort(trips);
    // A few answers of a thread woken late may lie far out; the bulk of them must agree.
    const int64_t low = trips[trips.size() / 10];
    const int64_t high = trips[trips.size() - 1 - trips.size() / 10];
    if (high - low > kTimingJitter)
        return false;
    roundTrip = trips[trips.size() / 2] + quantum;
    return true;
}

/// Under the server's lock. Takes up the window's round trip if it has moved, grows the queue once the quantum has
/// risen, and drops what it has held all along beyond its share once the quantum has shrunk.
void DPulseDuplexDevice::Conclude()
{
    Server& server = *mServer;
    if (const int64_t quantum = QuantumOf(server.timings); quantum > 0)
        mQuantum = quantum;
    int64_t roundTrip = 0;
    // The round trip of the streams, from the frame that the engine writes first to the one that it reads last.
    if (RoundTripOf(server.timings, server.isPipeWire ? mQuantum : 0, roundTrip)) {
        const int64_t engines = roundTrip + server.written - mRead + mPeriod;
        if (std::abs(engines - mInputLatency - mOutputLatency) > kLatencyJitter) {
            const int64_t output = std::clamp<int64_t>(server.written - server.timings.back().played, 0, engines);
            mInputLatency = static_cast<int>(engines - output);
            mOutputLatency = static_cast<int>(output);
            DebugLog("PULSE DUPLEX: inputlatency = %ld  outputlatency = %ld  quantum = %ld\n", engines - output, output,
                     mQuantum);
        }
    }
    if (mQuantum > mCarried) {
        mCarried = mQuantum;
        WriteSilence(kQuantaAhead * mQuantum);
        DebugLog("PULSE DUPLEX: the queue grows for a quantum of %ld, to a round trip of %d frames\n", mQuantum,
                 mInputLatency + mOutputLatency);
    } else if (server.leastQueued != INT64_MAX) {
        // Once the quantum has shrunk, what was queued for the larger one goes. While it holds, what the server held
        // back when it ran dry stays, up to as much again, so that the round trip cannot grow without end: the
        // measure of the queue may be a quantum or so over, and a queue dropped to its share ran dry again and again.
        const int64_t quantaAhead = mQuantum < mCarried ? kQuantaAhead : 2 * kQuantaAhead;
        const int64_t surplus = server.leastQueued - quantaAhead * mQuantum - QueuedFrames();
        if (surplus >= mPeriod)
            mFramesToDrop = surplus / mPeriod * mPeriod;
        else
            mCarried = mQuantum;
    }
    server.timings.clear();
    server.leastQueued = INT64_MAX;
}

} // namespace marrowfen
