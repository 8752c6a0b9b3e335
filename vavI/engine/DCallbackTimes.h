#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace marrowfen {

/// The start and the length of each audio callback, written into a file that another process maps as it runs, for the
/// live bench. A client downstream of us only sees a callback end within the period in which it began, so a callback
/// that overran can only be measured here. The program keeps one only when the environment names a file in
/// kVariable; without it, nothing is measured.
///
/// Writing costs no system call: the clock is read in user space, and the file's pages are touched when it is mapped.
class DCallbackTimes {
public:
    static constexpr char kVariable[] = "FRETGROVE_CALLBACK_TIMES";
    /// The newest callbacks kept: more than a minute at 64 frames a callback.
    static constexpr size_t kCapacity = size_t{1} << 16;

    /// Null unless the environment names a file. Throws when it cannot be mapped. Any thread but the audio thread.
    static std::unique_ptr<DCallbackTimes> FromEnvironment();

    /// Maps the file, making it empty first if `create`; otherwise it must have been made by a writer.
    DCallbackTimes(const std::string& path, bool create);
    DCallbackTimes(const DCallbackTimes&) = delete;
    DCallbackTimes& operator=(const DCallbackTimes&) = delete;
    ~DCallbackTimes();

    /// For the one thread that writes.
    void Add(int64_t startNanoseconds, int64_t lengthNanoseconds);

    /// For readers: the callbacks added so far, and the longest of those added since `count` was reached that the ring
    /// still holds, in nanoseconds.
    uint64_t Count() const;
    int64_t LongestSince(uint64_t count) const;

    /// Times the callback it lives in, when it has somewhere to write.
    class [[nodiscard]] Timing {
    public:
        explicit Timing(DCallbackTimes* times) : mTimes(times), mStart(times ? Now() : 0) {}
        Timing(const Timing&) = delete;
        Timing& operator=(const Timing&) = delete;
        ~Timing()
        {
            if (mTimes)
                mTimes->Add(mStart, Now() - mStart);
        }

    private:
        DCallbackTimes* const mTimes;
        const int64_t mStart;
    };

    /// The monotonic clock, in nanoseconds.
    static int64_t Now();

private:
    struct Ring;

    Ring* mRing = nullptr;
};

} // namespace marrowfen
