#pragma once

#include "engine/DBufferPlayer.h"
#include "engine/transport/DPPQConverter.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace marrowfen {

class DNode;
class DRexFile;
struct DRexSlice;

/// Plays one sliced loop in time with a transport. Each slice starts at its tick and sounds at its own speed, so the
/// loop follows the tempo without being stretched. All players of a path share one decoded copy (see DRexFile).
///
/// Threads. Create and the load requests may be called anywhere. Starting, stopping and rendering belong to one thread
/// at a time, which is the audio thread once the player is live; they neither wait nor allocate.
class DMultiRexPlayer {
public:
    /// Null for an empty path. With a loop length of 0 the file is read for it, and a DException is thrown when that
    /// fails; with any other the disk is not touched.
    static std::unique_ptr<DMultiRexPlayer> Create(const std::string& path, int32_t loopTicks);
    /// Gives a player back, as destroying it does. The last player of a path takes the decoded slices with it.
    static void Release(std::unique_ptr<DMultiRexPlayer> player) { player.reset(); }

    explicit DMultiRexPlayer(std::shared_ptr<DRexFile> file);

    // Loading. The work is done on the loader's thread, or at once when that is null. Asking twice changes nothing.

    /// A file that cannot be decoded is logged, and plays silence.
    void RequestLoad(DNode* loader);
    void RequestUnload(DNode* loader);
    /// From now on the two requests do nothing.
    void Dispose() { mDisposed = true; }
    /// Whether a load of this file, asked for by any player, has yet to finish.
    bool IsLoading() const;

    // Playing.

    /// Starts slices from this tick of the loop on. Those that are sounding go on.
    void Start(int64_t tick);
    /// Silences the player, plays the ticks from `from` up to `to`, and then stops.
    void StartRange(int64_t from, int64_t to);
    /// Sounding slices ring out.
    void Stop() { mStopped = true; }
    /// Silences the sounding slices.
    void Flush() { mVoices.clear(); }
    void StopAndFlush();
    void SetTempo(int64_t tempo) { mClock.SetTempo(tempo); }
    /// Starts no slice for that many ticks from the next block's start. The position runs on meanwhile.
    void SetStartDelay(uint32_t ticks) { mStartDelay = ticks; }

    /// Adds one block, as long as the buffers' size, to what they hold. A tick lasts longer than a sample, so `phase`
    /// says how many ticks past the player's position the block really begins. DBlockTicks gives both figures.
    void Render(TDSP::TBuffer& left, TDSP::TBuffer& right, uint32_t ticks, float leftGain, float rightGain,
                double phase = 0);

    bool IsStopped() const { return mStopped; }
    bool IsSounding() const { return !mVoices.empty(); }
    int64_t GetPosition() const { return mPosition; }

    /// The file's name without folder and extension.
    std::string GetName() const;
    const std::string& GetPath() const;
    /// Whether the file could not be decoded, and so plays silence.
    bool IsDamaged() const;
    /// These two are what was known of the file when the player was made: 2 channels, until it has been read.
    int32_t GetPPQLength() const { return static_cast<int32_t>(mLoopTicks); }
    int32_t GetChannelCount() const { return mChannelCount; }

private:
    struct Voice {
        DBufferPlayer left;
        DBufferPlayer right;
    };

    void ScheduleBlock(int64_t ticks, double phase);
    /// Starts the slices of [from, to), the first of which ticks lies `shift` ticks into the block.
    void ScheduleSlices(int64_t from, int64_t to, double shift);
    void StartVoice(const DRexSlice& slice, int64_t delay);
    int64_t Wrapped(int64_t tick) const { return mLoopTicks > 0 ? tick % mLoopTicks : tick; }

    const std::shared_ptr<DRexFile> mFile;
    const int32_t mChannelCount;
    const int64_t mLoopTicks;
    DPPQConverter mClock;
    std::vector<Voice> mVoices; ///< Oldest first.
    int64_t mPosition = 0;
    int64_t mRemaining = -1; ///< The ticks until the player stops by itself, when positive.
    uint32_t mStartDelay = 0;
    bool mStopped = true;
    std::atomic<bool> mHoldsLoad = false;
    std::atomic<bool> mDisposed = false;
};

} // namespace marrowfen
