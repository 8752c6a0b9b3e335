#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace marrowfen {

/// A value too large for an atomic that the audio thread must still be able to read.
///
/// Readers never wait and never allocate. Writers take turns, each publishing a new copy; the copies they replace
/// are freed by the first writer that finds nobody reading.
template <typename T>
class DPublished {
public:
    /// Keeps the copy that was current when it was made alive. Hold it briefly.
    class Reader {
    public:
        explicit Reader(const DPublished& source) : mSource(source)
        {
            ++mSource.mReaders;
            mValue = mSource.mCurrent.load();
        }
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;
        ~Reader() { --mSource.mReaders; }

        const T& operator*() const { return *mValue; }
        const T* operator->() const { return mValue; }

    private:
        const DPublished& mSource;
        const T* mValue;
    };

    explicit DPublished(T value = {}) { Publish(std::move(value)); }

    Reader Read() const { return Reader(*this); }
    T Copy() const { return *Read(); }

    void Set(T value)
    {
        const std::lock_guard lock(mWriting);
        Publish(std::move(value));
    }

    /// Hands `edit` a copy to change and publishes the result.
    template <typename Edit>
    void Update(Edit&& edit)
    {
        const std::lock_guard lock(mWriting);
        T value = *mCopies.back();
        edit(value);
        Publish(std::move(value));
    }

private:
    void Publish(T value)
    {
        mCopies.push_back(std::make_unique<const T>(std::move(value)));
        mCurrent = mCopies.back().get();
        // A reader that arrives after this test can only see the newest copy.
        if (mReaders == 0)
            mCopies.erase(mCopies.begin(), mCopies.end() - 1);
    }

    std::mutex mWriting;
    std::vector<std::unique_ptr<const T>> mCopies;
    std::atomic<const T*> mCurrent{nullptr};
    mutable std::atomic<int> mReaders{0};
};

} // namespace marrowfen
