/*
 * Holds a transport's settings as child nodes, and its motion, loop and position as atomics that
 * can be read without going through a node. Setters write to the children, whose notices come back
 * through TargetValueChanged; that corrects the position, follows the mode and forwards the
 * message to the transport's own observers. Stop, Play and Record also store the motion directly,
 * so it does not have to wait for the notice. Locking disables the tempo, time signature and
 * length nodes.
 */
#include "engine/transport/DTransportNode.h"

#include "foundation/AudioThreadRules.h"
#include "foundation/Format.h"

#include <algorithm>
#include <cmath>

namespace marrowfen {

namespace {

constexpr int64_t kMaximumDenominator = 64;
constexpr int64_t kDefaultBars = 8;

// A file or a peer may go beyond what the controls offer, but not so far that lengths and positions overflow, or that a
// block holds more beats than can be played.
constexpr int64_t kSlowestAccepted = kMinimumTempo / 20;
// The accepted range runs from 20000 / 20 = 1000, one beat per minute, to 400000 * 10 = 4000000,
// or 4000 beats per minute.
constexpr int64_t kFastestAccepted = kMaximumTempo * 10;
constexpr int64_t kLargestMeterTerm = 128;
constexpr int64_t kMostBarsAccepted = 100'000;
constexpr float kLowestSampleRate = 1000;
constexpr float kHighestSampleRate = 768'000;

} // namespace

void DTransportNode::SampleRateNode::SetIfUsable(float sampleRate)
{
    // A NaN fails both comparisons, so it is refused like a rate out of range and the old rate
    // stays.
    if (sampleRate >= kLowestSampleRate && sampleRate <= kHighestSampleRate)
        SetValue(sampleRate);
}

void DTransportNode::SampleRateNode::ReadState(const DMessagePtr& message)
{
    // A rate read from a state passes the same range check as one from SetSampleRate.
    if (const auto sampleRate = message->FindFloat(Path()))
        SetIfUsable(*sampleRate);
}

// The converter base receives starting values, but its conversions call the virtual getters, which
// are overridden here to read the tempo and sample rate nodes.
DTransportNode::DTransportNode(std::string_view name, float sampleRate, bool tracksTicks, int64_t maximumBars)
    : DNode(name, "DTransportNode"),
      DPPQConverter(kDefaultTempo, sampleRate),
      mLock("ttllock", kTransportUnlocked),
      // The count-in sets the tempo on the audio thread.
      mTempo("tempo", kMinimumTempo, kMaximumTempo, kDefaultTempo, "mbpm", /*usePool=*/true),
      mNumerator("timesignumerator", 1, kMaximumNumerator, 4, "TSNumerator"),
      mDenominator("timesigdenominator", 1, kMaximumDenominator, 4, "TSDenominator"),
      mLength("length", 1, maximumBars, kDefaultBars, "Bars"),
      mMode("mode", kModeStop),
      mLoopMode("loopmode", kSwitchOn),
      mStatus("status"),
      mPositionString("positionstring"),
      mSampleRate("samplerate", sampleRate),
      mTracksTicks(tracksTicks)
{
    // The arithmetic divides by the first three. An empty song has the length 0.
    mTempo.RefuseValuesOutside(kSlowestAccepted, kFastestAccepted);
    mNumerator.RefuseValuesOutside(1, kLargestMeterTerm);
    mDenominator.RefuseValuesOutside(1, kLargestMeterTerm);
    mLength.RefuseValuesOutside(0, kMostBarsAccepted);
    InitChoices();
}

void DTransportNode::InitChoices()
{
    mLock.SetChoices({kTransportLocked, kTransportUnlocked});
    mMode.SetChoices({kModeStop, kModePlay, kModeRecord, kModeArmed});
    mLoopMode.SetChoices({kSwitchOn, kSwitchOff});

    const std::initializer_list<DNode*> children = {&mLock, &mTempo,    &mNumerator, &mDenominator,    &mLength,
                                                    &mMode, &mLoopMode, &mStatus,    &mPositionString, &mSampleRate};
    for (DNode* child : children) {
        AddChild(child);
        // The transport does not observe these two, so their changes do not come back through
        // TargetValueChanged.
        if (child != &mStatus && child != &mPositionString)
            child->AddObserver(this);
    }
}

void DTransportNode::SetTempo(int64_t tempo)
{
    if (!IsLocked())
        mTempo.SetValue(tempo);
}

void DTransportNode::SetSampleRate(float sampleRate)
{
    mSampleRate.SetIfUsable(sampleRate);
}

void DTransportNode::GetTimeSignature(int64_t& numerator, int64_t& denominator) const
{
    numerator = mNumerator.GetValue();
    denominator = mDenominator.GetValue();
}

void DTransportNode::SetTimeSignature(int64_t numerator, int64_t denominator)
{
    if (IsLocked())
        return;
    mNumerator.SetValue(numerator);
    mDenominator.SetValue(denominator);
}

void DTransportNode::SetLength(int64_t bars)
{
    if (IsLocked() && mTracksTicks)
        return;
    mLength.SetValue(bars);
    WrapPosition();
}

void DTransportNode::SetLengthEvenIfFixed(int64_t bars)
{
    if (IsLocked())
        return;
    // A fixed length has its node disabled, so this write has to get past that state; the lock is
    // still respected above.
    mLength.SetValueEvenIfDisabled(bars);
}

void DTransportNode::Lock()
{
    if (IsLocked())
        return;
    mLock.SetValue(kTransportLocked);
    mLength.SetDisabled(true);
    DisableTempoAndSignature(true);
}

void DTransportNode::Unlock()
{
    if (!IsLocked())
        return;
    mLock.SetValue(kTransportUnlocked);
    if (!mLengthFixed)
        mLength.SetDisabled(false);
    DisableTempoAndSignature(false);
}

void DTransportNode::DisableTempoAndSignature(bool disabled)
{
    for (DControlIntNode* parameter : {&mTempo, &mNumerator, &mDenominator})
        parameter->SetDisabled(disabled);
}

void DTransportNode::SetLengthFixed(bool fixed)
{
    mLengthFixed = fixed;
    // Ending the fixed state under a lock only clears the flag: the node stays disabled until
    // Unlock, which reads the flag to decide whether to enable it.
    if (fixed || !IsLocked())
        mLength.SetDisabled(fixed);
}

void DTransportNode::SetMode(const std::string& mode)
{
    // A start or a stop happens once, at a change, and the mode's views are told of it there, without waiting.
    const DAudioAllocation motionChanges;
    // Compared before the write, because afterwards the old mode is gone. Play while already
    // playing is no start, but going from play to record is one.
    const bool starts = (mode == kModePlay || mode == kModeRecord) && !mMode.Equals(mode);
    mMode.SetValue(mode);
    // Checked again so that a start is counted only if the node really took the mode.
    if (starts && mMode.Equals(mode))
        ++mStarts;
}

void DTransportNode::Stop()
{
    SetMode(kModeStop);
    mMotion = Motion::Stopped;
}

void DTransportNode::Play()
{
    SetMode(kModePlay);
    mMotion = Motion::Playing;
}

void DTransportNode::Record()
{
    SetMode(kModeRecord);
    mMotion = Motion::Recording;
}

// Driven by the mode's notice, so a mode set on the node itself, without Play or Stop, moves the
// motion too. A mode that is none of the three named here becomes Waiting.
void DTransportNode::FollowMode(const std::string& mode)
{
    if (mode == kModeStop)
        mMotion = Motion::Stopped;
    else if (mode == kModePlay)
        mMotion = Motion::Playing;
    else
        mMotion = mode == kModeRecord ? Motion::Recording : Motion::Waiting;
}

void DTransportNode::SetLoop(bool on)
{
    // The node informs the watchers, while Advance looks only at mLoop, so both have to be written
    // together.
    mLoopMode.SetValue(on ? kSwitchOn : kSwitchOff);
    mLoop = on;
}

std::string DTransportNode::TimeString(double seconds)
{
    constexpr int64_t kTenthsPerMinute = 600;
    // Rounded before it is taken apart, so that 9.96 and 59.96 carry into the next digit.
    const int64_t tenths = std::max<int64_t>(TruncateToInt64(std::nearbyint(seconds * 10)), 0);
    // For 65.34 seconds there are 653 tenths: 653 / 600 = 1 minute, 653 % 600 / 10 = 5 seconds and
    // 653 % 10 = 3 tenths, giving "01:05.3". Negative times were raised to 0 above.
    return Format("%02d:%02d.%d", tenths / kTenthsPerMinute, tenths % kTenthsPerMinute / 10, tenths % 10);
}

std::unique_ptr<DNode> DTransportNode::Clone() const
{
    return nullptr;
}

// SetEnabled, WriteMeta and ReadMeta all go through this list, so a child added here takes part in
// all three. The lock, mode, loop mode, status and position string are left out.
std::array<DNode*, 5> DTransportNode::SavedChildren()
{
    return {&mTempo, &mNumerator, &mDenominator, &mLength, &mSampleRate};
}

void DTransportNode::SetEnabled(bool enabled)
{
    // Playing, stopping and locking are no changes to the song.
    for (DNode* child : SavedChildren())
        child->SetEnabled(enabled);
}

void DTransportNode::WriteMeta(const DMessagePtr& message)
{
    for (DNode* child : SavedChildren())
        child->WriteMeta(message);
}

void DTransportNode::ReadMeta(const DMessagePtr& message)
{
    for (DNode* child : SavedChildren())
        child->ReadMeta(message);
}

void DTransportNode::TargetValueChanged(const DMessagePtr& message)
{
    // Matches by path, so one message may carry several changes, and each test below stands on its
    // own.
    const auto changed = [&](const DControlIntNode& child) { return message->FindInt64(child.Path()).has_value(); };

    // The ticks stay and the samples are recomputed from them. At 48000 samples per second, a
    // quarter note takes 24000 samples at tempo 120000 but 48000 at 60000. This precedes the wrap
    // below, which compares samples with a length already measured at the new tempo.
    if (changed(mTempo))
        KeepMusicalPosition();
    // The length in ticks follows from these three values, so a change to one of them can leave
    // the position beyond the end.
    if ((changed(mLength) && mTracksTicks) || changed(mNumerator) || changed(mDenominator))
        WrapPosition();
    if (message->FindFloat(mSampleRate.Path()))
        KeepMusicalPosition();
    if (const std::string* mode = message->PeekString(mMode.Path()))
        FollowMode(*mode);
    // Forwarded last, so that observers find the position and motion already updated. Messages
    // that matched nothing above are passed on as well.
    NotifyObservers(message);
}

} // namespace marrowfen
