#pragma once

#include "foundation/DNode.h"

#include <array>
#include <atomic>

namespace marrowfen {

/// Tells the observers of a modulator's "sweepmeter" where its oscillators stand, in a kMsgValueChanged notice of four
/// floats (see EffectsMessages.h). It is built for the path that the node has now.
///
/// The notices that blocks are told in are built only once the meter has an observer, as most modulators of a song are
/// never shown: at once for a meter observed already, and otherwise by Prepare when its first observer comes.
class DSweepReporter {
public:
    struct Reading {
        float range;
        float depth;
        float left;
        float right;
    };

    explicit DSweepReporter(const DNode& meter);

    /// Builds the notices, on a thread that may allocate, under the effect's DSP lock. Once built, it does nothing.
    void Prepare();

    /// Allocates nothing. While the observers still hold all the earlier notices, the reading is left out.
    void ReportBlock(const Reading& reading) const;
    /// Always arrives, but on the audio thread, where it allocates nothing either and is left out like a block's: the
    /// blocks that follow a reset there, at a riff's start, tell where the oscillators stand.
    void Report(const Reading& reading) const;

private:
    /// One that the observers no longer hold, or null.
    DMessagePtr FreeNotice() const;
    void Write(DMessage& notice, const Reading& reading) const;

    const DNode& mMeter;
    const std::string mRangeKey;
    const std::string mDepthKey;
    const std::string mLeftKey;
    const std::string mRightKey;
    /// Enough for the shortest blocks between two passes of the main loop.
    std::array<DMessagePtr, 24> mNotices;
    /// Set once the notices are built, after which they stay as they are.
    std::atomic<bool> mPrepared = false;
};

} // namespace marrowfen
