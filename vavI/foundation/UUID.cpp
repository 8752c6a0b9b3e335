#include "foundation/UUID.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <random>

namespace marrowfen {

namespace {

using Ticks = std::chrono::duration<uint64_t, std::ratio<1, 10'000'000>>;

constexpr uint64_t kTicksFrom1582To1970 = 0x01B21DD213814000;
constexpr uint64_t kVersionOne = 0x1000;
constexpr uint64_t kVariant = 0x8000;
/// Marks the node as made up, rather than the address of a network card.
constexpr uint64_t kRandomNode = uint64_t{1} << 40;

uint64_t NextTimestamp()
{
    static std::mutex mutex;
    static uint64_t last = 0;
    const auto now = std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch());
    const std::lock_guard lock(mutex);
    last = std::max(last + 1, now.count() + kTicksFrom1582To1970);
    return last;
}

uint64_t RandomBits()
{
    std::random_device random;
    return uint64_t{random()} << 32 | random();
}

} // namespace

std::string CreateUUIDString()
{
    static const uint64_t identity = RandomBits();
    const uint64_t time = NextTimestamp();

    char text[40];
    std::snprintf(text, sizeof text, "%08" PRIx64 "-%04" PRIx64 "-%04" PRIx64 "-%04" PRIx64 "-%012" PRIx64,
                  time & 0xFFFFFFFF, time >> 32 & 0xFFFF, (time >> 48 & 0x0FFF) | kVersionOne,
                  (identity >> 48 & 0x3FFF) | kVariant, (identity & 0xFFFFFFFFFFFF) | kRandomNode);
    return text;
}

} // namespace marrowfen
