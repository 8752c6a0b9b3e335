#pragma once

#include "engine/DAudioPort.h"
#include "engine/DBay.h"
#include "engine/transport/DTransportWatcher.h"
#include "foundation/parameters/DControlStringNode.h"

#include <array>

namespace TDSP {
class TParametricFilter;
}

namespace marrowfen {

/// Lets the player count in by playing. While the watched transport (the current riff's) is stopped, it counts a bar of
/// attacks on its import "input". With "settempo" on it takes the tempo from them; with "arm" true it starts the
/// switcher's loop transport recording one beat after the last. Its progress goes to the application's status line.
///
/// It runs on the engine's thread. Call Watch there too: `junt.Post([&] { junt.Watch(&junt, transport); })`.
class DJuntBay : public DBay, public DTransportWatcher {
public:
    explicit DJuntBay(std::string_view name);
    ~DJuntBay() override;

    /// "true" or "false".
    DControlStringNode& ArmNode() { return mArm; }
    /// "on" or "off"; disabled while the riff's tempo is locked.
    DControlStringNode& SetTempoNode() { return mSetTempo; }

    // The detector is never copied, and has no state to show.
    std::unique_ptr<DNode> Clone() const override { return nullptr; }
    void WriteState(const DMessagePtr&) override {}
    void ReadState(const DMessagePtr&) override {}

    void TargetValueChanged(const DMessagePtr& message) override;
    void TargetRemoved(DNode* target) override;
    void Init(const DMessagePtr& settings) override;
    void Release() override;
    void Process() override;

    void TransportChanged() override;
    void TransportLocked() override;
    void TransportUnlocked() override;

private:
    enum class State { Idle, Settling, Scanning, AfterBeat, AwaitingBeat, CountIn };

    bool IsArmed() const;
    bool SetsTempo() const;
    void Restart(State state);
    DTransportNode* FindLoopTransport() const;

    float WindowRms() const;
    void AnalyseWindow(DTransportNode& transport);
    bool Rises(float level) const;
    bool HasTimedOut() const;
    void Settle(float level);
    void Scan(float level);
    void AwaitFall(float level);
    void AwaitBeat(float level);
    void CountBeat(DTransportNode& transport);
    void CountIn(const DTransportNode& transport);
    void ScanAgain();
    int64_t ComputeTempo() const;

    /// What the status line is to say. Noted in the block, and written out in the engine's next turn, where making the
    /// text may allocate.
    struct StatusNote {
        enum class Kind { Scanning, Counting, TempoSet, Record, Clear } kind;
        int64_t beats = 0;
        int64_t bpm = 0;
    };
    void NoteStatus(StatusNote note);
    void PostStatusNotes();
    void WriteOutStatus();
    static DMessagePtr StatusMessage(const StatusNote& note);
    void UpdateStatus();

    DAudioPort mInput{"input", PortDirection::Import};
    DControlStringNode mArm;
    DControlStringNode mSetTempo;

    // From Init to Release.
    std::unique_ptr<TDSP::TBuffer> mWork;
    std::unique_ptr<TDSP::TParametricFilter> mFilter;

    // Times are in samples.
    float mSampleRate = kEngineSampleRate;
    int64_t mShortestBeat = 0;
    int64_t mLongestBeat = 0;

    State mState = State::Idle;
    std::vector<float> mQueue; // Filtered input that waits for a whole window.
    int64_t mSettleCount = 0;
    int64_t mBeatCounter = 0; // Since the last counted attack.
    int64_t mIntervalSum = 0;
    int64_t mIntervalCount = 0;
    float mPreviousLevel = 0.0f;
    bool mFell = false;
    bool mAttackPending = false;

    static constexpr size_t kMostStatusNotes = 8;
    std::array<StatusNote, kMostStatusNotes> mStatusNotes{};
    size_t mStatusNoteCount = 0;
    const DMessagePtr mWriteOutStatus; // Built once, and sent to the bay again and again.
};

} // namespace marrowfen
