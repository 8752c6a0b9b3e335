#pragma once

#include <cstdint>

namespace marrowfen {

/// Decides, beat by beat, when a drummer plays a fill and for how long. A beat is a quarter note in every time
/// signature. It neither waits nor allocates.
class DFillPlanner {
public:
    struct Beat {
        int64_t index;
        int64_t beatsPerBar;
        int64_t beatsInRiff;
        float variation;
    };

    /// Each planner starts from a seed of its own, so that two riffs do not fill alike.
    DFillPlanner();
    void Seed(uint32_t seed) { mRandomState = seed; }

    /// The ticks of the fill that starts on this beat, or 0. Call it once for each beat.
    int64_t Plan(const Beat& beat);
    /// Forgets the fills so far.
    void Restart();

private:
    int64_t Choose(const Beat& beat);
    /// At least 0 and less than 1.
    float Draw();

    int64_t mBeatsSinceFill = 0;
    int64_t mHold = 0; // Beats in which no fill is chosen.
    uint64_t mRandomState;
};

} // namespace marrowfen
