#pragma once

#include "engine/transport/DPPQConverter.h"
#include "foundation/DFloatNode.h"
#include "foundation/DStringNode.h"
#include "foundation/parameters/DControlIntNode.h"
#include "foundation/parameters/DControlStringNode.h"

#include <array>
#include <atomic>

namespace marrowfen {

// The values of a transport's "mode".
inline constexpr char kModeStop[] = "Stop";
inline constexpr char kModePlay[] = "Play";
inline constexpr char kModeRecord[] = "Record";
inline constexpr char kModeArmed[] = "Armed";
inline constexpr char kModeSeek[] = "Seek";

// The values of its "ttllock".
inline constexpr char kTransportLocked[] = "Locked";
inline constexpr char kTransportUnlocked[] = "Unlocked";

/// The longest riff or song, in bars.
inline constexpr int64_t kMaximumBars = 960;

/// The most beats in a bar.
inline constexpr int64_t kMaximumNumerator = 16;

/// The musical clock of a riff or of the song: tempo, time signature, length, mode and position.
///
/// The settings are child parameters, so that panels, files and peers reach them by path; the transport passes their
/// notices on to its own observers (see DTransportWatcher). A tempo, time signature or sample rate that is not
/// positive is refused, and so is a negative length; so are all four when they lie far beyond any musical use.
///
/// Any thread may call anything. Advance and the getters, except GetMode, neither wait nor allocate.
class DTransportNode : public DNode, public DPPQConverter {
public:
    /// A transport that does not track ticks advances its sample position only, and never wraps.
    DTransportNode(std::string_view name, float sampleRate, bool tracksTicks, int64_t maximumBars);

    int64_t GetTempo() const override { return mTempo.GetValue(); }
    void SetTempo(int64_t tempo) override;
    float GetSampleRate() const override { return mSampleRate.GetValue(); }
    void SetSampleRate(float sampleRate) override;

    void GetTimeSignature(int64_t& numerator, int64_t& denominator) const;
    int64_t GetTimeSigNumerator() const { return mNumerator.GetValue(); }
    int64_t GetTimeSigDenominator() const { return mDenominator.GetValue(); }
    void SetTimeSignature(int64_t numerator, int64_t denominator);

    int64_t GetLength() const { return mLength.GetValue(); }
    int64_t GetMaxLength() const { return mLength.GetMaximum(); }
    void SetLength(int64_t bars);
    /// For the program's own changes to a length that is fixed to the musician; not while locked. Leaves the position
    /// alone.
    void SetLengthEvenIfFixed(int64_t bars);

    /// Sets the length to the whole bars that the samples span. Leaves the position alone.
    void SetLengthFromSamples(int64_t samples);
    /// The whole bars that the samples span.
    int64_t BarsSpanning(int64_t samples) const;

    int64_t LengthInBeats() const;
    int64_t LengthInTicks() const;
    int64_t LengthInSamples() const;
    double LengthInSeconds() const;

    /// Locking disables tempo, time signature and length.
    void Lock();
    void Unlock();
    bool IsLocked() const { return mLock.Equals(kTransportLocked); }

    /// A fixed length stays disabled whether or not the transport is locked.
    void SetLengthFixed(bool fixed);
    bool IsLengthFixed() const { return mLengthFixed; }

    /// A tag for the owner's use.
    void SetKind(int kind) { mKind = kind; }

    std::string GetMode() const { return mMode.GetValue(); }
    bool ModeIs(std::string_view mode) const { return mMode.Equals(mode); }

    /// IsStopped, IsPlaying and IsRecording follow when the mode's notice comes back; "Armed" clears all three.
    void SetMode(const std::string& mode);
    /// How many times the mode has changed to play or to record, counted at once, so that a block can tell a start
    /// that it has not yet heard of. Never waits.
    uint64_t StartCount() const { return mStarts; }

    // These take effect at once.
    void Stop();
    void Play();
    void Record();
    bool IsStopped() const { return mMotion == Motion::Stopped; }
    bool IsPlaying() const { return mMotion == Motion::Playing; }
    bool IsRecording() const { return mMotion == Motion::Recording; }

    /// The only way to switch looping: setting the "loopmode" node merely tells the watchers.
    void SetLoop(bool on);
    bool IsLoopOn() const { return mLoop; }

    int64_t GetTickPosition() const { return mTickPosition; }
    int64_t GetSamplePosition() const { return mSamplePosition; }

    /// The ticks that the last Advance moved, before any wrap.
    int32_t GetTickDelta() const { return mTickDelta; }

    // Seeks. They notify the observers, so they are not meant for every block.
    void SetSamplePosition(int64_t samples);
    void SetTickPosition(int64_t ticks);

    /// Moves on by one block, wrapping at the end while the loop is on. Notifies nobody.
    void Advance(int64_t frames);

    /// Folds a position beyond the end back into the loop.
    void WrapPosition();

    DControlIntNode& TempoNode() { return mTempo; }
    DControlIntNode& NumeratorNode() { return mNumerator; }
    DControlIntNode& DenominatorNode() { return mDenominator; }
    DControlIntNode& LengthNode() { return mLength; }
    DControlStringNode& LockNode() { return mLock; }
    DControlStringNode& ModeNode() { return mMode; }
    DControlStringNode& LoopModeNode() { return mLoopMode; }

    /// Minutes, seconds and tenths: "01:05.3".
    static std::string TimeString(double seconds);

    /// A transport cannot be cloned; gives null.
    std::unique_ptr<DNode> Clone() const override;
    void SetEnabled(bool enabled) override;
    void WriteMeta(const DMessagePtr& message) override;
    void ReadMeta(const DMessagePtr& message) override;
    void TargetValueChanged(const DMessagePtr& message) override;

private:
    enum class Motion { Stopped, Playing, Recording, Waiting };

    class SampleRateNode : public DFloatNode {
    public:
        using DFloatNode::DFloatNode;
        void SetIfUsable(float sampleRate);
        void ReadState(const DMessagePtr& message) override;
    };

    void InitChoices();
    std::array<DNode*, 5> SavedChildren();
    void DisableTempoAndSignature(bool disabled);
    double BarsToBeats(int64_t bars) const;
    double BarsToSeconds(int64_t bars) const;
    void FollowMode(const std::string& mode);
    void KeepMusicalPosition();
    void SendPositionNotice(int64_t ticks);

    DControlStringNode mLock;
    DControlIntNode mTempo;
    DControlIntNode mNumerator;
    DControlIntNode mDenominator;
    DControlIntNode mLength;
    DControlStringNode mMode;
    DControlStringNode mLoopMode;
    DStringNode mStatus;
    DStringNode mPositionString;
    SampleRateNode mSampleRate;

    const bool mTracksTicks;
    std::atomic<int64_t> mTickPosition{0};
    std::atomic<int64_t> mSamplePosition{0};
    std::atomic<int64_t> mPositionTempo{kDefaultTempo}; ///< The tempo at which the two positions agree.
    std::atomic<int32_t> mTickDelta{0};
    std::atomic<Motion> mMotion{Motion::Stopped};
    std::atomic<uint64_t> mStarts{0};
    std::atomic<bool> mLoop{true};
    std::atomic<bool> mLengthFixed{false};
    std::atomic<int> mKind{0};
};

} // namespace marrowfen
