#pragma once

#include "engine/transport/DTempoSyncer.h"
#include "foundation/DStringNode.h"
#include "foundation/parameters/DControlFloatNode.h"
#include "foundation/parameters/DControlStringNode.h"

namespace marrowfen {

/// In the notice of a synced value that was not set by turning the knob.
inline constexpr char kKeyCause[] = "cause";
inline constexpr char kCauseTempoChanged[] = "tempochanged";

/// A time in milliseconds that is either free or, while its "temposync" child is "on", the length of the note value
/// named by its "temporal" child. It starts as a quarter note, whatever the default.
///
/// The owner calls Attach and then RefreshFromTempo. Clamping comes before snapping, so a synced value can lie a
/// little outside the range.
class DControlTempoSyncNode : public DControlFloatNode, public DTempoSyncer {
public:
    DControlTempoSyncNode(std::string_view name, float minimum, float maximum, float start, bool usePool = false);

    /// Selects the note value nearest to the time, the longer one on a tie, and gives its length.
    float SnapToNoteValue(float milliseconds);

    virtual void RefreshFromTempo();
    void TempoChanged(int64_t tempo, int64_t denominator) override;

    DControlStringNode& NoteValueNode() { return mNoteValue; }
    DStringNode& SyncSwitchNode() { return mSyncSwitch; }

    void SetValue(float value) override;
    void SetNormal(float normal) override;
    void SetEnabled(bool enabled) override;
    void WriteMeta(const DMessagePtr& message) override;
    void ReadMeta(const DMessagePtr& message) override;
    void WriteState(const DMessagePtr& message) override;
    void TargetValueChanged(const DMessagePtr& message) override;

private:
    float Duration(int noteIndex) const;
    DMessagePtr SyncedNotice();
    void RestoreFreeTime(float milliseconds);

    DControlStringNode mNoteValue;
    DStringNode mSyncSwitch;
    std::atomic<float> mWholeNoteMilliseconds{0.0f};
    std::atomic<bool> mSyncOn{true};
};

} // namespace marrowfen
