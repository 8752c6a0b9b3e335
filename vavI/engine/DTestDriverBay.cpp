/*
 * Drives the engine from a thread that processes a block, sleeps and starts over until it is told
 * to stop. The sleep is either a fixed interval or the time left until the next block is due. The
 * settings are atomic, so they can be changed while the thread runs.
 */
#include "engine/DTestDriverBay.h"

#include "foundation/DException.h"

#include <algorithm>

namespace marrowfen {

namespace {

constexpr int kFewestFrames = 64;
constexpr int kMostFrames = 4096;
constexpr double kMicrosecondsPerSecond = 1e6;
constexpr int64_t kMicrosecondsPerMillisecond = 1000;

/// After a longer hold-up the lost time is written off, rather than made up in a burst of blocks.
constexpr int64_t kLongestCatchUpMicroseconds = 200'000;

} // namespace

DTestDriverBay::DTestDriverBay(std::string_view name) : DDriverBay(name)
{
    AddPort(mLeft);
    AddPort(mRight);
}

// Copies the settings and the position, but neither the links nor the thread: the copy has fresh
// ports and stands still until Run.
DTestDriverBay::DTestDriverBay(const DTestDriverBay& other)
    : DDriverBay(other),
      mSampleRate(other.mSampleRate.load()),
      mFrameCount(other.mFrameCount.load()),
      mInterval(other.mInterval.load()),
      mPacedByClock(other.mPacedByClock.load()),
      mPosition(other.GetPosition())
{
    AddPort(mLeft);
    AddPort(mRight);
}

DTestDriverBay::~DTestDriverBay()
{
    LeaveEngine();
    DTestDriverBay::Stop();
}

std::unique_ptr<DNode> DTestDriverBay::Clone() const
{
    return std::make_unique<DTestDriverBay>(*this);
}

int DTestDriverBay::FrameCount(int* minimum, int* maximum) const
{
    if (minimum)
        *minimum = kFewestFrames;
    if (maximum)
        *maximum = kMostFrames;
    return mFrameCount;
}

void DTestDriverBay::Run()
{
    // A second Run while the thread exists changes nothing. After Stop, a new thread goes on from
    // the old position.
    if (!mThread)
        mThread = std::make_unique<DThread>("testdriverbay", [this] { RunBlocks(); });
}

void DTestDriverBay::Stop()
{
    mThread.reset();
}

void DTestDriverBay::RunBlocks()
{
    int64_t due = Microseconds();
    while (!DThread::StopRequested()) {
        try {
            ProcessBlock();
        } catch (const DException&) {
            // The looper bay has reported it, and will stop this driver.
        }
        // Looked up after each block, so a change of pacing takes effect without a restart.
        if (mPacedByClock)
            SleepUntilDue(due);
        else
            DThread::Sleep(mInterval);
    }
}

void DTestDriverBay::SleepUntilDue(int64_t& due) const
{
    const int64_t now = Microseconds();
    // After a hold-up of 500 ms, only the last 200 ms are made up.
    due = std::max(due, now - kLongestCatchUpMicroseconds);
    // Adds to the due time and not to the present, so that a late wake-up shortens the next sleep.
    // At 48000 Hz, 512 frames add 10666 microseconds; a thread 2000 late sleeps for 8 ms.
    due += static_cast<int64_t>(mFrameCount * kMicrosecondsPerSecond / mSampleRate);
    DThread::Sleep((due - now) / kMicrosecondsPerMillisecond);
}

void DTestDriverBay::PropagateRequest()
{
    mLeft.RequestFromSource(DBlockFrames(mFrameCount));
    mRight.RequestFromSource(DBlockFrames(mFrameCount));
}

} // namespace marrowfen
