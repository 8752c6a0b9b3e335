#pragma once

#include "foundation/AudioThreadRules.h"

namespace marrowfen::test {

/// For its life, fails the running test whenever the audio thread breaks its promise: a file opened or looked up in its
/// turn, an allocation or a wait for the tree lock in a steady block. Make it on the test's thread, before the engine
/// runs.
class AudioThreadWatch {
public:
    AudioThreadWatch();
    AudioThreadWatch(const AudioThreadWatch&) = delete;
    AudioThreadWatch& operator=(const AudioThreadWatch&) = delete;
    ~AudioThreadWatch();

private:
    AudioThreadRules::Handler mOuter;
};

} // namespace marrowfen::test
