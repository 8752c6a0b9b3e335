#pragma once

#include "dsp/TBuffer.h"

#include <functional>
#include <vector>

namespace marrowfen::test {

/// A DSP object, set up the way the effects use it, and a call that runs one block through it in place.
struct Processor {
    std::string name;
    std::shared_ptr<TDSP::TDSPObject> object;
    std::function<void(TDSP::TBuffer&)> process;
};

/// One of each class that keeps state, for blocks of up to `blockSize` frames.
std::vector<Processor> MakeProcessors(unsigned blockSize);

} // namespace marrowfen::test
