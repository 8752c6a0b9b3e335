#pragma once

#include <cstdint>
#include <span>

namespace marrowfen {

/// A queue of bytes in a ring, whose memory the system provides only when it is first written to.
///
/// It has no lock. Taking bytes never moves the free run, nor adding them the used one, so one side may work in its
/// run outside the lock that guards the rest.
class DByteRing {
public:
    explicit DByteRing(int64_t capacity);
    DByteRing(const DByteRing&) = delete;
    DByteRing& operator=(const DByteRing&) = delete;
    ~DByteRing();

    int64_t Capacity() const { return mCapacity; }
    int64_t Used() const { return mUsed; }
    int64_t Free() const { return mCapacity - mUsed; }

    /// The caller has made sure of the room, or of the bytes.
    void Push(const char* source, int64_t count);
    void Pop(char* destination, int64_t count);

    /// The free bytes up to the ring's end. Extend adds those that have been written.
    std::span<char> FreeRun() const;
    void Extend(int64_t count) { mUsed += count; }

    /// The oldest bytes, up to the ring's end. Discard takes them out.
    std::span<char> UsedRun() const;
    void Discard(int64_t count);

    void Clear() { mStart = mUsed = 0; }

private:
    const int64_t mCapacity;
    char* const mBytes;
    int64_t mStart = 0;
    int64_t mUsed = 0;
};

} // namespace marrowfen
