#pragma once

#include <cstddef>
#include <functional>

namespace marrowfen::test {

/// How often this thread allocates while it does the work: for what runs on the audio thread.
size_t CountAllocations(const std::function<void()>& work);

} // namespace marrowfen::test
