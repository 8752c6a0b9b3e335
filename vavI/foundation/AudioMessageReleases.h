#pragma once

#include "foundation/DMessage.h"

#include <cstddef>

namespace marrowfen {

/// Where the audio thread leaves the messages that it is done with, for another thread to free. Freeing a message
/// frees its items one by one, and the heap's lock that this takes is one that the main thread holds for much of its
/// work: in a busy song a block's few dozen messages took the audio thread 0.7 ms to free.
namespace AudioMessageReleases {

/// More than the main thread sends the engine at once, as when a window starts to follow the layers of a riff.
inline constexpr size_t kCapacity = 4096;

/// For the audio thread alone: drops the caller's hold, and keeps the message to be freed elsewhere when that hold was
/// the last one. When it is full, the message is freed here.
void Release(DMessagePtr& message);

/// Any other thread: frees what was kept. Nothing while another thread does it.
void FreeKept();

size_t KeptCount();

} // namespace AudioMessageReleases

} // namespace marrowfen
