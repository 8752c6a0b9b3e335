#include "engine/device/DAlsaDuplexDevice.h"

#include "foundation/DException.h"
#include "foundation/DebugLog.h"
#include "foundation/Format.h"

#include <alsa/asoundlib.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace marrowfen {

namespace {

/// Room for the largest quantum that a server is known to force, with our periods on top.
constexpr snd_pcm_uframes_t kRingFrames = 16384;
/// What the ring holds beyond what the server takes next, in periods: one is what arrives while we wait for the next,
/// the others cover the moments when our thread is woken late, which on a busy machine comes to more than a period
/// of 256 or 512 frames. Small periods come too often for that to be enough, so it is at least this many frames too.
constexpr int kQueuedPeriods = 3;
constexpr int kLeastQueuedFrames = 384;
constexpr int kWindowMilliseconds = 200;
/// A server's delays wobble by a few frames from one period to the next.
constexpr int kLatencyJitter = 32;
/// How long a read waits for the server before the thread looks whether it is to stop.
constexpr int kWaitMilliseconds = 250;
constexpr int kThreadPriority = 70;
/// Otherwise the thread keeps the name of the one that started it, which may be any job's.
constexpr char kThreadName[] = "alsa duplex";
constexpr int kMostOverrunsInARow = 8;
constexpr int kSmallestPeriod = 16;
/// PipeWire's plug-in moves at most this many periods in each cycle of its graph, and leaves the rest of the quantum
/// silent: the period must grow with the quantum.
constexpr int kMostPeriodsInAQuantum = 4;

int PowerOfTwoAtLeast(int frames)
{
    int power = kSmallestPeriod;
    while (power < frames)
        power *= 2;
    return power;
}

struct PcmCloser {
    void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using Pcm = std::unique_ptr<snd_pcm_t, PcmCloser>;

bool IsXrun(long result)
{
    return result == -EPIPE || result == -ESTRPIPE;
}

} // namespace

struct DAlsaDuplexDevice::Streams {
    Pcm capture;
    Pcm playback;
};

DAlsaDuplexDevice::DAlsaDuplexDevice(std::string pcm, std::string name)
    : DSoundServerDevice(std::move(name)), mPcm(std::move(pcm))
{
}

DAlsaDuplexDevice::~DAlsaDuplexDevice()
{
    Stop();
    Close();
}

void DAlsaDuplexDevice::Open(float sampleRate, int bufferSize)
{
    Close();
    mQuantum = 0;
    mSampleRate = sampleRate;
    mAskedPeriod = std::max(bufferSize, kSmallestPeriod);
    OpenStreams(mAskedPeriod);
}

void DAlsaDuplexDevice::OpenStreams(int frames)
{
    const float sampleRate = mSampleRate;
    auto streams = std::make_unique<Streams>();
    snd_pcm_uframes_t period = static_cast<snd_pcm_uframes_t>(frames);
    for (const snd_pcm_stream_t direction : {SND_PCM_STREAM_CAPTURE, SND_PCM_STREAM_PLAYBACK}) {
        snd_pcm_t* opened = nullptr;
        if (const int error = snd_pcm_open(&opened, mPcm.c_str(), direction, 0); error < 0)
            Fail(snd_strerror(error));
        Pcm pcm(opened);

        snd_pcm_hw_params_t* hardware = nullptr;
        snd_pcm_hw_params_alloca(&hardware);
        snd_pcm_uframes_t ring = kRingFrames;
        snd_pcm_uframes_t asked = period;
        if (snd_pcm_hw_params_any(pcm.get(), hardware) < 0 ||
            snd_pcm_hw_params_set_access(pcm.get(), hardware, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
            snd_pcm_hw_params_set_format(pcm.get(), hardware, SND_PCM_FORMAT_FLOAT) < 0 ||
            snd_pcm_hw_params_set_channels(pcm.get(), hardware, kChannels) < 0)
            Fail("it will not carry two channels of floating-point samples");
        if (snd_pcm_hw_params_set_rate(pcm.get(), hardware, static_cast<unsigned>(sampleRate), 0) < 0)
            Fail(Format("it will not run at %.0f Hz", sampleRate));
        if (snd_pcm_hw_params_set_period_size_near(pcm.get(), hardware, &asked, nullptr) < 0 ||
            snd_pcm_hw_params_set_buffer_size_near(pcm.get(), hardware, &ring) < 0)
            Fail("it will not take a buffer of " + std::to_string(ring) + " frames");
        if (const int error = snd_pcm_hw_params(pcm.get(), hardware); error < 0)
            Fail(snd_strerror(error));
        // Both directions move in the same periods, those that the first one chose.
        period = asked;
        if (direction == SND_PCM_STREAM_PLAYBACK)
            mRingFrames = static_cast<int64_t>(ring);

        // Each stream starts when we say so, the playback once it is primed.
        snd_pcm_sw_params_t* software = nullptr;
        snd_pcm_sw_params_alloca(&software);
        snd_pcm_uframes_t boundary = 0;
        if (snd_pcm_sw_params_current(pcm.get(), software) < 0 ||
            snd_pcm_sw_params_get_boundary(software, &boundary) < 0 ||
            snd_pcm_sw_params_set_avail_min(pcm.get(), software, period) < 0 ||
            snd_pcm_sw_params_set_start_threshold(pcm.get(), software, boundary) < 0 ||
            snd_pcm_sw_params(pcm.get(), software) < 0)
            Fail("it will not take our way of starting");
        (direction == SND_PCM_STREAM_CAPTURE ? streams->capture : streams->playback) = std::move(pcm);
    }

    mPeriod = static_cast<int>(period);
    mInterleaved.assign(period * kChannels, 0.0f);
    MakeChannels(static_cast<int>(period));
    // Until the streams have run, the sizes are all there is to go by.
    mInputLatency = mPeriod.load();
    mOutputLatency = mPeriod + QueuedFrames();
    mBroken = false;
    mWantedPeriod = mPeriod.load();
    mStreams = std::move(streams);
    DebugLog("ALSA DUPLEX %s: periods of %d frames\n", mPcm, mPeriod.load());
}

void DAlsaDuplexDevice::Close()
{
    mStreams.reset();
}

void DAlsaDuplexDevice::Start(DAudioDeviceCallback& callback)
{
    Stop();
    if (!IsOpen())
        Fail("it is no longer there");
    if (!StartStreams())
        Fail("it did not start");
    mStopping = false;
    callback.audioDeviceAboutToStart();
    mThread = std::thread([this, &callback] { Run(callback); });
}

bool DAlsaDuplexDevice::StartStreams()
{
    snd_pcm_prepare(mStreams->capture.get());
    PrimePlayback();
    mWindow = {};
    mFramesToDrop = 0;
    mOverruns = 0;
    return snd_pcm_start(mStreams->capture.get()) >= 0;
}

void DAlsaDuplexDevice::Stop()
{
    if (!mThread.joinable())
        return;
    mStopping = true;
    mThread.join();
    if (mStreams) {
        snd_pcm_drop(mStreams->capture.get());
        snd_pcm_drop(mStreams->playback.get());
    }
}

void DAlsaDuplexDevice::Run(DAudioDeviceCallback& callback)
{
    pthread_setname_np(pthread_self(), kThreadName);
    sched_param priority{.sched_priority = kThreadPriority};
    if (const int error = pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority); error != 0)
        DebugLog("ALSA DUPLEX %s: no real-time priority: %s\n", mPcm, std::strerror(error));

    while (!mStopping) {
        if (mWantedPeriod != mPeriod && !ChangePeriod())
            break;
        if (!ReadPeriod())
            continue;
        Measure();
        CallBack(callback);
        WritePeriod();
        if (mBroken)
            break;
    }
    callback.audioDeviceStopped();
}

/// Opens the streams again at the period that the server's quantum needs. False when they will not open or start.
bool DAlsaDuplexDevice::ChangePeriod()
{
    const int wanted = mWantedPeriod;
    DebugLog("ALSA DUPLEX %s: periods of %d frames for the server's quantum\n", mPcm, wanted);
    mStreams.reset();
    try {
        OpenStreams(wanted);
    } catch (const DException& error) {
        DException::Log(error);
        mBroken = true;
        return false;
    }
    mWantedPeriod = mPeriod.load();
    if (StartStreams())
        return true;
    mBroken = true;
    return false;
}

/// False when there was nothing to read yet, or the capture had to start again.
bool DAlsaDuplexDevice::ReadPeriod()
{
    snd_pcm_t* capture = mStreams->capture.get();
    const bool waits = snd_pcm_avail(capture) < mPeriod;
    const int ready = snd_pcm_wait(capture, kWaitMilliseconds);
    if (ready == 0)
        return false;
    if (waits)
        NoteWakeUp();
    const snd_pcm_sframes_t read =
        ready < 0 ? ready : snd_pcm_readi(capture, mInterleaved.data(), static_cast<snd_pcm_uframes_t>(mPeriod));
    // Overrun: what was missed is gone, and the round trip is what it will be measured to be. A stream whose server
    // has gone overruns again at once, however often it starts.
    const bool recovered = (IsXrun(read) || read == -EAGAIN) && ++mOverruns <= kMostOverrunsInARow &&
                           snd_pcm_prepare(capture) >= 0 && snd_pcm_start(capture) >= 0;
    if (recovered) {
        DebugLog("ALSA DUPLEX %s: capture overran\n", mPcm);
        mWindow = {};
        return false;
    }
    if (read < 0) {
        DebugLog("ALSA DUPLEX %s: capture failed: %s\n", mPcm, snd_strerror(static_cast<int>(read)));
        mBroken = true;
        mStopping = true;
        return false;
    }
    mOverruns = 0;
    std::fill(mInterleaved.begin() + read * kChannels, mInterleaved.end(), 0.0f);
    TakeInput(mInterleaved.data());
    return true;
}

void DAlsaDuplexDevice::WritePeriod()
{
    if (mFramesToDrop > 0) {
        mFramesToDrop -= mPeriod;
        return;
    }
    GiveOutput(mInterleaved.data());
    snd_pcm_t* playback = mStreams->playback.get();
    const snd_pcm_sframes_t written =
        snd_pcm_writei(playback, mInterleaved.data(), static_cast<snd_pcm_uframes_t>(mPeriod));
    if (IsXrun(written)) {
        // The server took more than the ring held: its quantum has grown.
        DebugLog("ALSA DUPLEX %s: playback ran dry\n", mPcm);
        PrimePlayback();
        mWindow = {};
    } else if (written < 0) {
        DebugLog("ALSA DUPLEX %s: playback failed: %s\n", mPcm, snd_strerror(static_cast<int>(written)));
        mBroken = true;
    }
}

int DAlsaDuplexDevice::QueuedFrames() const
{
    // Once the periods have grown for a large quantum, the round trip is long already, and a period more covers a
    // thread woken later still.
    const int periods = mPeriod > mAskedPeriod ? kQueuedPeriods + 1 : kQueuedPeriods;
    return std::max(periods * mPeriod, kLeastQueuedFrames);
}

void DAlsaDuplexDevice::PrimePlayback()
{
    snd_pcm_t* playback = mStreams->playback.get();
    snd_pcm_drop(playback);
    snd_pcm_prepare(playback);
    const std::vector<float> silence(static_cast<size_t>(mPeriod * kChannels), 0.0f);
    // The server takes its next quantum at once, and what it leaves must still carry the ring to the cycle after.
    for (int queued = 0; queued < mQuantum + QueuedFrames(); queued += mPeriod)
        snd_pcm_writei(playback, silence.data(), static_cast<snd_pcm_uframes_t>(mPeriod));
    snd_pcm_start(playback);
}

/// The capture's delay just after a read, with the period read, and the playback's delay just before a write add up to
/// the round trip of a frame from what the engine plays to what it records.
void DAlsaDuplexDevice::Measure()
{
    if (mFramesToDrop > 0)
        return;
    snd_pcm_t* capture = mStreams->capture.get();
    snd_pcm_t* playback = mStreams->playback.get();
    snd_pcm_sframes_t input = 0;
    snd_pcm_sframes_t output = 0;
    const snd_pcm_sframes_t room = snd_pcm_avail(playback);
    if (snd_pcm_delay(capture, &input) < 0 || snd_pcm_delay(playback, &output) < 0 || room < 0)
        return;
    mWindow.inputDelays += input + mPeriod;
    mWindow.outputDelays += output;
    const int64_t queued = mRingFrames - room;
    mWindow.leastQueued = std::min(mWindow.leastQueued, queued);
    // What the playback's delay has beyond our ring is the server's: a quantum.
    mWindow.largestQuantum = std::max<int64_t>(mWindow.largestQuantum, output - queued);
    ++mWindow.periods;
    if (mWindow.periods * mPeriod >= mSampleRate * kWindowMilliseconds / 1000)
        Conclude();
}

/// The server's cycle, as the time between the moments when the capture woke us. The playback's delay shows the
/// quantum too, but not always: now and then it drops for a window, and once our periods are too small for the
/// quantum, the plug-in moves only part of each and the delay no longer shows the rest, while the cycle still does.
int64_t DAlsaDuplexDevice::CycleFrames() const
{
    if (mWindow.wakeUps < 2)
        return 0;
    const double seconds = std::chrono::duration<double>(mWindow.lastWakeUp - mWindow.firstWakeUp).count();
    return static_cast<int64_t>(seconds * mSampleRate / (mWindow.wakeUps - 1));
}

void DAlsaDuplexDevice::NoteWakeUp()
{
    const auto now = std::chrono::steady_clock::now();
    if (mWindow.wakeUps++ == 0)
        mWindow.firstWakeUp = now;
    mWindow.lastWakeUp = now;
}

/// Takes up the window's latencies if they have moved, and drops what the ring has held all along beyond its share.
void DAlsaDuplexDevice::Conclude()
{
    const int64_t surplus = mWindow.leastQueued - QueuedFrames();
    if (surplus >= mPeriod)
        mFramesToDrop = surplus / mPeriod * mPeriod;
    // What is dropped from the ring no longer stands between a frame that the engine plays and the server, and the
    // windows measure nothing until it is gone: a take begun meanwhile is placed by the round trip that it will have.
    const int input = static_cast<int>(mWindow.inputDelays / mWindow.periods);
    const int output = static_cast<int>(mWindow.outputDelays / mWindow.periods - mFramesToDrop);
    if (std::abs(input + output - mInputLatency - mOutputLatency) > kLatencyJitter) {
        mInputLatency = input;
        mOutputLatency = output;
        DebugLog("ALSA DUPLEX %s: inputlatency = %ld  outputlatency = %ld\n", mPcm, input, output);
    }
    mQuantum = static_cast<int>(std::max<int64_t>(mWindow.largestQuantum, CycleFrames()));
    const int quantum = mQuantum - kLatencyJitter;
    const int quantumPeriod = PowerOfTwoAtLeast(quantum / kMostPeriodsInAQuantum);
    mWantedPeriod = std::max(mAskedPeriod, quantumPeriod);
    mWindow = {};
}

} // namespace marrowfen
