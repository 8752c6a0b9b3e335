#pragma once

#include "dsp/SampleMath.h"
#include "dsp/TBuffer.h"
#include "dsp/TLookupTable.h"

#include <algorithm>
#include <array>
#include <memory>

namespace TDSP {

/// A delay line: a ring whose length is a power of two. A delay of 0 is the newest sample; delays beyond the length
/// wrap around the ring.
///
/// A block read ends `delay` samples before the newest, so reading right after writing a block gives that block
/// delayed by exactly `delay`. A block read leaves a buffer of another sample rate untouched.
///
/// A reset only forgets where the ring was written: what was there before reads as silence until it is overwritten, so
/// that a start, which resets every effect of a riff in one block, does not have to clear megabytes of echoes. For the
/// same reason a new ring is never cleared: its memory is touched only as it is written, so a song's hundreds of
/// lines cost nothing to open and take memory only once they sound.
class TDelay : public TDSPObject {
public:
    /// The mode matters to ReadInterpolated and ReadSeconds only: single samples are always interpolated.
    static std::unique_ptr<TDelay> Create(unsigned maxDelay, float sampleRate, Interpolation mode,
                                          const std::string& name = {});

    TDelay(unsigned maxDelay, float sampleRate, Interpolation mode, const std::string& name = {});

    void Reset() override;

    unsigned GetLength() const { return mMask + 1; }

    /// Takes on what a shorter line holds, as though it had been written here since a reset: the same delays read the
    /// same samples, and those beyond what it held read as silence. A line that grows while it sounds goes on from
    /// where the other was.
    void TakeOver(const TDelay& shorter);

    void Write(const TBuffer& source);
    /// Writes `frames` samples as Write would, where they go in the ring: fill(samples, first, count) fills the
    /// samples [first, first + count) of the block, once or, where the ring wraps, twice.
    template <typename Fill>
    void WriteInPlace(unsigned frames, Fill&& fill)
    {
        for (unsigned done = 0; done < frames;) {
            const unsigned index = (mWriteCount + 1) & mMask;
            const unsigned run = std::min(frames - done, GetLength() - index);
            fill(mRing.get() + index, done, run);
            mWriteCount += run;
            mFresh = std::min(mFresh + run, GetLength());
            done += run;
        }
    }
    /// WriteInPlace for several rings at once, `frames` samples to each: fill(places, first, count) fills the samples
    /// [first, first + count) of each ring's block at its place, in as many pieces as the rings' wraps make.
    template <size_t kRings, typename Fill>
    static void WriteInPlaceTogether(const std::array<TDelay*, kRings>& rings, unsigned frames, Fill&& fill)
    {
        for (unsigned done = 0; done < frames;) {
            std::array<float*, kRings> places;
            unsigned run = frames - done;
            for (size_t ring = 0; ring < kRings; ++ring) {
                const unsigned index = (rings[ring]->mWriteCount + 1) & rings[ring]->mMask;
                run = std::min(run, rings[ring]->GetLength() - index);
                places[ring] = rings[ring]->mRing.get() + index;
            }
            fill(places, done, run);
            for (TDelay* ring : rings) {
                ring->mWriteCount += run;
                ring->mFresh = std::min(ring->mFresh + run, ring->GetLength());
            }
            done += run;
        }
    }
    void WriteSample(float sample)
    {
        mRing[++mWriteCount & mMask] = sample;
        mFresh = std::min(mFresh + 1, GetLength());
    }

    void Read(TBuffer& out, unsigned delay) const;
    /// The samples that a block read of `frames` would copy, where they lie in one piece of the ring; null where the
    /// ring wraps within them. They stay until the next write.
    const float* ReadInPlace(unsigned frames, unsigned delay) const
    {
        const unsigned index = (mWriteCount - delay - frames + 1) & mMask;
        const bool fresh = IsFull() || (index > 0 && index + frames - 1 <= mFresh);
        return fresh && index + frames <= GetLength() ? mRing.get() + index : nullptr;
    }
    void ReadInterpolated(TBuffer& out, float delay) const;
    void ReadSeconds(TBuffer& out, float time) const { ReadInterpolated(out, time * out.GetSampleRate()); }
    /// Every delay counts from the same newest sample.
    void ReadModulated(TBuffer& out, const TBuffer& delays) const { ReadScaledDelays(out, delays, 1.0f); }
    void ReadModulatedSeconds(TBuffer& out, const TBuffer& times) const { ReadScaledDelays(out, times, mSampleRate); }

    float ReadWholeSample(unsigned delay) const { return SampleAt((mWriteCount - delay) & mMask); }
    float ReadSample(float delay) const { return ReadBetween(WholeSamples(delay), NewerWeight(delay)); }
    float ReadSampleSeconds(float time) const { return ReadSample(time * mSampleRate); }

private:
    bool IsFull() const { return mFresh == GetLength(); }
    /// Until the ring is full again after a reset, the samples written since are those after index 0.
    float SampleAt(unsigned index) const { return IsFull() || ((index - 1) & mMask) < mFresh ? mRing[index] : 0.0f; }
    static float NewerWeight(float delay) { return static_cast<float>(WholeSamples(delay) + 1) - delay; }
    float ReadBetween(unsigned delay, float newerWeight) const
    {
        const float older = ReadWholeSample(delay + 1);
        return older + newerWeight * (ReadWholeSample(delay) - older);
    }
    void ReadScaledDelays(TBuffer& out, const TBuffer& delays, float samplesPerUnit) const;

    Interpolation mMode;
    float mSampleRate;
    /// A long ring is mapped for itself, so that nothing is written to it before the line is: the heap would map it
    /// alone too, but would write its own record into the ring's first page.
    struct RingRelease {
        size_t bytes = 0;
        void operator()(float* ring) const;
    };
    static std::unique_ptr<float[], RingRelease> MakeRing(unsigned length);

    std::unique_ptr<float[], RingRelease> mRing;
    unsigned mMask;
    unsigned mWriteCount = 0;
    /// How many samples have been written since the last reset, up to the ring's length.
    unsigned mFresh = 0;
};

} // namespace TDSP
