/*
 * Hands out a scratch's buffers as a stack: a lease notes how many are taken, Take raises that
 * count, and the lease's end lowers it again. Which scratch serves is decided for each thread by a
 * pointer that a Use sets and later puts back.
 */
#include "dsp/TScratch.h"

namespace TDSP {

namespace {

thread_local TScratch* tInstalled = nullptr;

} // namespace

void TScratch::SetUp(unsigned frames, float sampleRate)
{
    // Destroys the buffers already there, so no lease on this scratch may be open.
    mBuffers.clear();
    mTaken = 0;
    for (unsigned index = 0; index < kBuffers; ++index)
        mBuffers.push_back(TBuffer::Create(frames, sampleRate, "scratch"));
    mSilence = TBuffer::Create(frames, sampleRate, "silence");
}

// Only its length and rate change, and they belong to the thread that reads them.
const TBuffer& TScratch::Silence(unsigned frames, float sampleRate)
{
    std::unique_ptr<TBuffer>& silence = OfThisThread().mSilence;
    if (!silence)
        silence = TBuffer::Create(frames, sampleRate, "silence");
    silence->SetLength(frames);
    silence->SetSampleRate(sampleRate);
    return *silence;
}

TScratch::Use::Use(TScratch& scratch) : mOuter(tInstalled)
{
    tInstalled = &scratch;
}

TScratch::Use::~Use()
{
    // Uses may nest, provided that the inner one ends first.
    tInstalled = mOuter;
}

TScratch& TScratch::OfThisThread()
{
    if (tInstalled)
        return *tInstalled;
    thread_local TScratch own;
    return own;
}

TScratch::Lease::Lease() : mScratch(OfThisThread()), mFirst(mScratch.mTaken) {}

TScratch::Lease::~Lease()
{
    // If an outer lease holds 2 buffers and an inner one takes 3, the count goes from 5 back to 2.
    mScratch.mTaken = mFirst;
}

TBuffer& TScratch::Lease::Take(unsigned frames, float sampleRate)
{
    auto& buffers = mScratch.mBuffers;
    // Growth moves only the pointers, so references handed out earlier stay valid.
    if (mScratch.mTaken == buffers.size())
        buffers.push_back(TBuffer::Create(frames, sampleRate, "scratch"));
    TBuffer& buffer = *buffers[mScratch.mTaken++];
    buffer.SetLength(frames);
    buffer.SetSampleRate(sampleRate);
    return buffer;
}

} // namespace TDSP
