#pragma once

#include "engine/DBay.h"
#include "engine/DBlockCrew.h"
#include "foundation/DLooper.h"

namespace TDSP {
class TBuffer;
}

namespace marrowfen {

class DDriverBay;

/// The root of the audio graph, and the owner of the engine loop that delivers the messages of every node below it.
///
/// The loop is in one of three states:
///   - not live: messages are handled at once by their sender, and links are made at once (StopAudio);
///   - on a thread of its own: messages are handled there, and links wait for audio (RunMessageLoop);
///   - driven by audio: each block first handles the messages, then makes the links, then processes (Run).
///
/// Any thread but the engine's may switch between them, or install a driver; such calls take turns.
class DLooperBay : public DBay {
public:
    explicit DLooperBay(std::string_view name);
    ~DLooperBay() override;

    /// Releases the tree and sets it up for this driver, which is borrowed and may be null. No driver may be running.
    void SetDriver(DDriverBay* driver);
    DDriverBay* GetDriver() const { return mDriver; }

    /// Starts the driver, or without one the loop's own thread. When the driver cannot start, its error is thrown and
    /// the loop is not live. If the driver later loses its device, that is reported and the loop's thread takes over.
    void Run();
    /// Stops the driver and the loop's thread, and handles what they left in the queue.
    void StopAudio();
    void RunMessageLoop();
    /// Whether the loop is live.
    bool IsRunning() const { return mLoop.IsRunning(); }

    /// One block, for drivers. Does nothing unless the loop is live. An error stops audio; a DException is also
    /// reported and thrown on. With a period, the block's messages take an eighth of it at most, after one at least: a
    /// burst from the main thread, such as a window that begins to follow a riff's layers, goes on in the next blocks.
    void ProcessBlock(std::chrono::nanoseconds period = {});

    DLooper& GetEngineLoop() { return mLoop; }

    /// A block of 0.0 and one of 1.0, for unconnected imports to read. Never write to them. Null without a driver.
    TDSP::TBuffer* GetZeroBuffer() const { return mZeroBuffer.get(); }
    TDSP::TBuffer* GetOneBuffer() const { return mOneBuffer.get(); }
    /// Grows each time the tree is set up for a driver, which makes new zero and one buffers.
    uint64_t SetupCount() const { return mSetupCount; }
    /// Grows with whatever may change a subtree from outside its own blocks: a message or a posted function for the
    /// engine, a link, a new request, a set-up, a suspension or a resumption. A subtree that rests as a whole wakes
    /// when it grows. Any thread.
    uint64_t News() const { return mNews.load(std::memory_order_acquire); }
    void NoteNews() { mNews.fetch_add(1, std::memory_order_acq_rel); }

    void AddSettings(const DMessagePtr& settings) override;
    void Release() override;
    /// The children that run apart, side by side where several follow each other.
    void ProcessTree() override;
    /// For a subtree that deals its own children when it is processed alone.
    DBlockCrew& Crew() { return mCrew; }
    /// The tree stays on the engine loop wherever it is attached.
    void SetLooper(DLooper*) override {}

private:
    friend class DBay;
    friend class DDriverBay;

    void RunBlock(std::chrono::nanoseconds period);
    static constexpr int kMessageShareOfPeriod = 8;
    void SettleBeforeAudio();
    void ApplyPendingLinks();
    /// Every bay by default, as after a set-up.
    void SettleRequests(void (DBay::*walkTree)() = &DBay::PropagateRequestTree);
    void SetUpForDriver();
    void ForgetDriver();
    void Halt();
    void StopDriver();
    void StopLostDriver();
    /// The loop's own thread handles the messages from now on. Under the state lock.
    void TakeUpMessages();
    void StopLoopThread();
    void WatchDriver();
    void CheckDriver();

    DLooper mLoop;
    DBlockCrew mCrew;
    std::unique_ptr<TDSP::TBuffer> mZeroBuffer;
    std::unique_ptr<TDSP::TBuffer> mOneBuffer;
    std::atomic<uint64_t> mSetupCount = 0;
    std::atomic<uint64_t> mNews = 0;
    std::atomic<DDriverBay*> mDriver = nullptr;
    std::atomic<bool> mRequestPassDue = false;
    // The engine thread's, while it settles requests.
    uint64_t mRequestWalk = 0;
    bool mLateRequest = false;
    std::atomic<bool> mHalted = false; // A block has stopped audio, and the driver is still to be closed.
    // A lost driver's stop that has not returned: no other stop waits for it.
    std::shared_ptr<std::atomic<bool>> mLostDriverStopping = std::make_shared<std::atomic<bool>>(false);

    DLock mStateLock{"engine state"};
    bool mDriverStarted = false; // Guarded by mStateLock.
    DSemaphore mWatchSignal{"audio watch"};
    std::unique_ptr<DThread> mWatchThread;
};

} // namespace marrowfen
