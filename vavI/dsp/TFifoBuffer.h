#pragma once

#include "dsp/TBuffer.h"

#include <vector>

namespace TDSP {

/// A queue of samples, written and read in blocks of different sizes by one thread. It holds just under four blocks;
/// a reader that falls further behind loses samples.
class TFifoBuffer : public TDSPObject {
public:
    static std::unique_ptr<TFifoBuffer> Create(unsigned blockSize, const std::string& name = {});

    explicit TFifoBuffer(unsigned blockSize, const std::string& name = {});

    void Reset() override;

    void Write(const TBuffer& buffer);
    /// Fills the whole buffer, or changes nothing and returns false when too few samples wait.
    bool Read(TBuffer& buffer);

private:
    std::vector<float> mStorage;
    size_t mWriteIndex = 0;
    size_t mReadIndex = 0;
};

} // namespace TDSP
