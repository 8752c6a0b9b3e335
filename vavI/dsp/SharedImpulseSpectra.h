#pragma once

#include "dsp/TBuffer.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace TDSP {

/// The spectra of impulses, held once for the program: every convolver of the same impulse, cut the same way, reads
/// the same ones. They go with the last convolver that holds them. For the threads that build, not the audio thread.
template <typename Spectra>
class SharedImpulseSpectra {
public:
    /// Those of the impulse, cut as `cut` tells (into a transform's size, or into partitions), as `make` would make
    /// them.
    template <typename Make>
    static std::shared_ptr<const Spectra> Get(const TBuffer& impulse, unsigned cut, Make&& make)
    {
        static std::mutex lock;
        static std::vector<Entry> entries;
        const std::lock_guard guard(lock);
        std::erase_if(entries, [](const Entry& entry) { return entry.spectra.expired(); });
        const std::span samples(impulse.GetData(), impulse.GetSize());
        for (const Entry& entry : entries) {
            if (entry.cut == cut && entry.sampleRate == impulse.GetSampleRate() &&
                std::ranges::equal(entry.impulse, samples)) {
                if (auto held = entry.spectra.lock())
                    return held;
            }
        }
        std::shared_ptr<const Spectra> made = make();
        entries.push_back({cut, impulse.GetSampleRate(), {samples.begin(), samples.end()}, made});
        return made;
    }

private:
    struct Entry {
        unsigned cut;
        float sampleRate;
        std::vector<float> impulse;
        std::weak_ptr<const Spectra> spectra;
    };
};

} // namespace TDSP
