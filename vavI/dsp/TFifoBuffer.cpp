/*
 * Keeps samples in a ring whose two indices wrap at the storage's end; Write moves only the write
 * index and Read only the read index, so equal indices mean an empty queue.
 */
#include "dsp/TFifoBuffer.h"

#include <algorithm>

namespace TDSP {

namespace {

constexpr size_t kBlocksHeld = 4;

} // namespace

std::unique_ptr<TFifoBuffer> TFifoBuffer::Create(unsigned blockSize, const std::string& name)
{
    return std::make_unique<TFifoBuffer>(blockSize, name);
}

// At least one sample per block keeps the size above zero, as the index arithmetic takes
// remainders by it.
TFifoBuffer::TFifoBuffer(unsigned blockSize, const std::string& name)
    : TDSPObject(name, "TFifoBuffer"), mStorage(kBlocksHeld * std::max(blockSize, 1u))
{
}

void TFifoBuffer::Reset()
{
    std::fill(mStorage.begin(), mStorage.end(), 0.0f);
    mWriteIndex = mReadIndex = 0;
}

void TFifoBuffer::Write(const TBuffer& buffer)
{
    const size_t count = buffer.GetSize();
    const size_t beforeWrap = std::min(count, mStorage.size() - mWriteIndex);
    std::copy_n(buffer.GetData(), beforeWrap, mStorage.data() + mWriteIndex);
    std::copy_n(buffer.GetData() + beforeWrap, count - beforeWrap, mStorage.data());
    mWriteIndex = (mWriteIndex + count) % mStorage.size();
}

bool TFifoBuffer::Read(TBuffer& buffer)
{
    const size_t count = buffer.GetSize();
    // Adding the size first keeps the unsigned difference from wrapping below zero: with 1024
    // samples of storage, writing at 100 and reading at 900 gives (100 + 1024 - 900) % 1024 = 224.
    const size_t waiting = (mWriteIndex + mStorage.size() - mReadIndex) % mStorage.size();
    if (waiting == 0 || waiting < count)
        return false;

    const size_t beforeWrap = std::min(count, mStorage.size() - mReadIndex);
    std::copy_n(mStorage.data() + mReadIndex, beforeWrap, buffer.GetData());
    std::copy_n(mStorage.data(), count - beforeWrap, buffer.GetData() + beforeWrap);
    mReadIndex = (mReadIndex + count) % mStorage.size();
    return true;
}

} // namespace TDSP
