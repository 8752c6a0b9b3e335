#pragma once

#include "engine/DEngineSettings.h"
#include "foundation/files/DAudioFile.h"
#include "support/engine/StereoSignal.h"

#include <algorithm>

namespace marrowfen::test {

/// Collects what a mix-down writes. It takes no more than `capacity` frames, like a disk that fills up.
class MemoryAudioFile : public DAudioFile {
public:
    MemoryAudioFile() : DAudioFile(nullptr, kEngineSampleRate, 2) {}

    void Seek(int64_t) override {}
    int64_t Position() override { return Length(); }
    int Length() override { return static_cast<int>(signal.Frames()); }
    uint32_t Read(float*, float*, uint32_t) override { return 0; }

    uint32_t Write(const float* left, const float* right, uint32_t frames) override
    {
        frames = static_cast<uint32_t>(std::min<size_t>(frames, capacity - signal.Frames()));
        signal.Append({{left, left + frames}, {right, right + frames}});
        return frames;
    }

    StereoSignal signal;
    size_t capacity = SIZE_MAX;
};

} // namespace marrowfen::test
