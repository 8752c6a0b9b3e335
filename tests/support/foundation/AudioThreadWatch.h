#pragma once

namespace marrowfen::test {

/// For its life, fails the running test whenever the audio thread breaks its rules in a steady block: an allocation,
/// a file opened or looked up. Make it on the test's thread, before the engine runs.
class AudioThreadWatch {
public:
    AudioThreadWatch();
    AudioThreadWatch(const AudioThreadWatch&) = delete;
    AudioThreadWatch& operator=(const AudioThreadWatch&) = delete;
    ~AudioThreadWatch();
};

} // namespace marrowfen::test
