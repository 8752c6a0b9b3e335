#pragma once

#include "dsp/TBuffer.h"

#include <vector>

namespace TDSP {

/// Buffers for what a call works out and has used up by the time it returns, shared by everything that one thread
/// runs. A thread runs one effect at a time, so a song's thousands of effects need no scratch of their own.
///
/// A thread that runs blocks installs scratch made beforehand for its longest block, with a Use; work takes buffers
/// from it with a Lease, which gives them back when it goes, so that work called meanwhile takes those above. On a
/// thread that installed none, the first lease makes the thread a scratch of its own, and any lease that finds too few
/// buffers, or too short, lengthens them: both allocate, so a thread that runs blocks installs enough.
class TScratch {
public:
    /// Enough for the effect that takes most, with the work that it calls.
    static constexpr unsigned kBuffers = 24;

    /// Allocates every buffer.
    void SetUp(unsigned frames, float sampleRate);

    /// This thread's silence, `frames` long at the rate, for work that has no signal to read. No one writes to it.
    static const TBuffer& Silence(unsigned frames, float sampleRate);

    /// Installs the scratch for this thread, for its life.
    class [[nodiscard]] Use {
    public:
        explicit Use(TScratch& scratch);
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        ~Use();

    private:
        TScratch* mOuter;
    };

    /// Buffers of this thread's scratch, until the lease goes.
    class [[nodiscard]] Lease {
    public:
        Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease();

        /// A buffer of `frames` samples at the rate, with whatever samples another call left in it.
        TBuffer& Take(unsigned frames, float sampleRate);

    private:
        TScratch& mScratch;
        size_t mFirst;
    };

private:
    static TScratch& OfThisThread();

    std::vector<std::unique_ptr<TBuffer>> mBuffers;
    size_t mTaken = 0;
    std::unique_ptr<TBuffer> mSilence;
};

} // namespace TDSP
