/*
 * Stores samples in a power-of-two ring and reads them back later, whole or interpolated between
 * two neighbours. The masked mWriteCount is the index of the newest sample, and it may overflow
 * freely because the ring's length divides the range of unsigned. Writing after a reset starts at
 * index 1, and mFresh tells how far it has come, so that reads can give silence for what has not
 * been written since.
 */
#include "dsp/TDelay.h"

#include "dsp/Processor.h"
#include "foundation/AudioThreadRules.h"

#include <algorithm>
#include <bit>
#include <new>
#include <sys/mman.h>

namespace TDSP {

std::unique_ptr<TDelay> TDelay::Create(unsigned maxDelay, float sampleRate, Interpolation mode, const std::string& name)
{
    ProcessorType();
    return std::make_unique<TDelay>(maxDelay, sampleRate, mode, name);
}

// A maxDelay of 1000 gives 1024 samples and a mask of 1023, so that an AND is enough to wrap an
// index.
TDelay::TDelay(unsigned maxDelay, float sampleRate, Interpolation mode, const std::string& name)
    : TDSPObject(name, "TDelay"),
      mMode(mode),
      mSampleRate(sampleRate),
      mRing(MakeRing(std::bit_ceil(maxDelay))),
      mMask(std::bit_ceil(maxDelay) - 1)
{
}

namespace {

/// Where the heap would map a block of its own.
constexpr size_t kMappedRingBytes = 128 << 10;

} // namespace

std::unique_ptr<float[], TDelay::RingRelease> TDelay::MakeRing(unsigned length)
{
    const size_t bytes = size_t{length} * sizeof(float);
    if (bytes < kMappedRingBytes)
        return {new float[length], RingRelease{bytes}};
    // Not counted by the heap's watch, and so told to the audio thread's.
    marrowfen::AudioThreadRules::Check(marrowfen::AudioThreadRules::Breach::Allocation);
    void* ring = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (ring == MAP_FAILED)
        throw std::bad_alloc();
    // A huge page would bring in the neighbouring rings with the first sample written.
    madvise(ring, bytes, MADV_NOHUGEPAGE);
    return {static_cast<float*>(ring), RingRelease{bytes}};
}

void TDelay::RingRelease::operator()(float* ring) const
{
    // Must make the same choice as MakeRing, as memory from new[] cannot go to munmap, nor the
    // reverse. A ring of 32768 floats is exactly at the limit and is mapped.
    if (bytes < kMappedRingBytes)
        delete[] ring;
    else
        munmap(ring, bytes);
}

void TDelay::Reset()
{
    // The two go back together: SampleAt expects the samples since a reset at indices 1 to mFresh.
    mWriteCount = 0;
    mFresh = 0;
}

void TDelay::TakeOver(const TDelay& shorter)
{
    // After a reset the newest of `held` samples lies at index `held`, the oldest at index 1.
    const unsigned held = std::min(shorter.IsFull() ? shorter.GetLength() : shorter.mFresh, GetLength() - 1);
    const unsigned oldest = shorter.mWriteCount - held + 1;
    // Copies oldest first, in two runs where the source wraps. With a full source of length 8 and
    // a write count of 10, indices 3 to 7 go to 1 to 5 here, then 0 to 2 go to 6 to 8.
    for (unsigned done = 0; done < held;) {
        const unsigned index = (oldest + done) & shorter.mMask;
        const unsigned run = std::min(held - done, shorter.GetLength() - index);
        std::copy_n(shorter.mRing.get() + index, run, mRing.get() + 1 + done);
        done += run;
    }
    mWriteCount = held;
    mFresh = held;
}

void TDelay::Write(const TBuffer& source)
{
    WriteInPlace(source.GetSize(), [&](float* samples, unsigned first, unsigned count) {
        std::copy_n(source.GetData() + first, count, samples);
    });
}

void TDelay::Read(TBuffer& out, unsigned delay) const
{
    if (out.GetSampleRate() != mSampleRate)
        return;
    // With a write count of 100, a delay of 10 and 32 samples, the block covers positions 59 to
    // 90.
    const unsigned oldest = mWriteCount - delay - out.GetSize() + 1;
    if (!IsFull()) {
        for (unsigned i = 0; i < out.GetSize(); ++i)
            out.SetSample(SampleAt((oldest + i) & mMask), i);
        return;
    }
    for (unsigned done = 0; done < out.GetSize();) {
        const unsigned index = (oldest + done) & mMask;
        const unsigned run = std::min(out.GetSize() - done, GetLength() - index);
        std::copy_n(mRing.get() + index, run, out.GetData() + done);
        done += run;
    }
}

void TDelay::ReadInterpolated(TBuffer& out, float delay) const
{
    const unsigned wholeDelay = WholeSamples(delay);
    if (mMode == Interpolation::None || static_cast<float>(wholeDelay) == delay)
        return Read(out, wholeDelay);
    if (out.GetSampleRate() != mSampleRate)
        return;

    // The delay is constant over the block, so one weight serves all of it: 10.25 takes 0.75 of
    // the sample at delay 10 and 0.25 of the one at 11.
    const float newerWeight = NewerWeight(delay);
    const unsigned firstDelay = wholeDelay + out.GetSize() - 1;
    for (unsigned i = 0; i < out.GetSize(); ++i)
        out.SetSample(ReadBetween(firstDelay - i, newerWeight), i);
}

void TDelay::ReadScaledDelays(TBuffer& out, const TBuffer& delays, float samplesPerUnit) const
{
    if (out.GetSampleRate() != mSampleRate)
        return;
    // The write position stands still here, so equal delays would repeat one sample.
    for (unsigned i = 0; i < out.GetSize(); ++i)
        out.SetSample(ReadSample(delays.GetData()[i] * samplesPerUnit), i);
}

} // namespace TDSP
