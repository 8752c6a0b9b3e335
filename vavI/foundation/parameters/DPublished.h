#pragma once

#include <atomic>
#include <iterator>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace marrowfen {

/// A value too large for an atomic that the audio thread must still be able to read.
///
/// Readers never wait and never allocate. Writers take turns, each publishing a new copy. The copies replaced are set
/// aside by the first writer that finds nobody reading, and later writers write over them rather than make new
/// ones: a value that is set again and again, as on the audio thread, then takes nothing from the heap unless it grows.
/// So what a replaced copy holds lives on until a writer writes over it.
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

    explicit DPublished(T value = {}) { Publish(std::make_unique<T>(std::move(value))); }

    Reader Read() const { return Reader(*this); }
    T Copy() const { return *Read(); }

    void Set(T value)
    {
        const std::lock_guard lock(mWriting);
        std::unique_ptr<T> next = TakeSpare();
        *next = std::move(value);
        Publish(std::move(next));
    }

    /// Hands `edit` a copy to change and publishes the result.
    template <typename Edit>
    void Update(Edit&& edit)
    {
        const std::lock_guard lock(mWriting);
        std::unique_ptr<T> next = TakeSpare();
        *next = *mCopies.back();
        edit(*next);
        Publish(std::move(next));
    }

    /// The same, and writes the result over the spare copies too: for an edit that lets go of something, such as a list
    /// that is replaced, which a spare would otherwise hold until a writer on the audio thread writes over it.
    template <typename Edit>
    void UpdateWithSpares(Edit&& edit)
    {
        Update(std::forward<Edit>(edit));
        const std::lock_guard lock(mWriting);
        for (const std::unique_ptr<T>& spare : mSpares)
            *spare = *mCopies.back();
    }

private:
    std::unique_ptr<T> TakeSpare()
    {
        if (mSpares.empty())
            return std::make_unique<T>();
        std::unique_ptr<T> spare = std::move(mSpares.back());
        mSpares.pop_back();
        return spare;
    }

    void Publish(std::unique_ptr<T> value)
    {
        mCopies.push_back(std::move(value));
        mCurrent = mCopies.back().get();
        // A reader that arrives after this test can only see the newest copy.
        if (mReaders != 0)
            return;
        std::move(mCopies.begin(), mCopies.end() - 1, std::back_inserter(mSpares));
        mCopies.erase(mCopies.begin(), mCopies.end() - 1);
    }

    std::mutex mWriting;
    std::vector<std::unique_ptr<T>> mCopies; // The last is current; readers may still see the others.
    std::vector<std::unique_ptr<T>> mSpares; // Seen by no reader.
    std::atomic<const T*> mCurrent{nullptr};
    mutable std::atomic<int> mReaders{0};
};

} // namespace marrowfen
