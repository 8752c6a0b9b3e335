#include "backing/drums/DFillPlanner.h"

#include "engine/transport/DPPQConverter.h"
#include "foundation/DThread.h"

namespace marrowfen {

namespace {

// The chance of a fill grows by this much with each beat since the last one, at a variation of 1.
constexpr float kShortFillFactor = 0.015f;
constexpr float kBarFillFactor = 0.06f;
/// Even beats, and with them the starts of bars, invite a fill this much more than odd ones.
constexpr float kStrongBeatFactor = 2.0f;

constexpr int64_t kFewestBarsForFills = 2;
constexpr int64_t kShortFillHold = 2;

int64_t BarAndAHalf(int64_t beatsPerBar)
{
    return beatsPerBar * 3 / 2;
}

} // namespace

DFillPlanner::DFillPlanner() : mRandomState(static_cast<uint64_t>(Microseconds())) {}

void DFillPlanner::Restart()
{
    mBeatsSinceFill = 0;
    mHold = 0;
}

int64_t DFillPlanner::Plan(const Beat& beat)
{
    if (beat.beatsInRiff < kFewestBarsForFills * beat.beatsPerBar)
        return 0;

    const int64_t fillTicks = mHold > 0 ? 0 : Choose(beat);
    if (mHold > 0)
        --mHold;
    ++mBeatsSinceFill;
    return fillTicks;
}

int64_t DFillPlanner::Choose(const Beat& beat)
{
    const float draw = Draw();
    const float urge = beat.variation * static_cast<float>(mBeatsSinceFill);
    const int64_t barTicks = beat.beatsPerBar * kTicksPerQuarterNote;

    const bool startsLastBar = beat.index + beat.beatsPerBar == beat.beatsInRiff;
    if (startsLastBar) {
        mHold = BarAndAHalf(beat.beatsPerBar);
        return barTicks;
    }
    if (draw < urge * kShortFillFactor * (beat.index % 2 == 0 ? kStrongBeatFactor : 1.0f)) {
        mBeatsSinceFill = 0;
        mHold = kShortFillHold;
        return kTicksPerQuarterNote;
    }
    if (beat.index % beat.beatsPerBar == 0 && draw < urge * kBarFillFactor * kStrongBeatFactor) {
        const bool wholeBar = mBeatsSinceFill % 2 == 1;
        mBeatsSinceFill = 0;
        mHold = wholeBar ? BarAndAHalf(beat.beatsPerBar) : beat.beatsPerBar;
        return wholeBar ? barTicks : barTicks / 2;
    }
    return 0;
}

float DFillPlanner::Draw()
{
    // A linear congruential generator of our own, since the C library's takes a lock. Its top bits are the good ones.
    constexpr uint64_t kMultiplier = 6364136223846793005u;
    constexpr uint64_t kIncrement = 1442695040888963407u;
    constexpr int kBits = 24;
    mRandomState = mRandomState * kMultiplier + kIncrement;
    return static_cast<float>(mRandomState >> (64 - kBits)) / (1 << kBits);
}

} // namespace marrowfen
