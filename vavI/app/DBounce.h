#pragma once

#include <cstdint>
#include <string>

namespace marrowfen {

/// The time that a song covers, as a riff would count it.
struct SongSpan {
    /// In thousandths of a beat per minute.
    int64_t tempo = 0;
    int64_t numerator = 0;
    int64_t denominator = 0;
    int64_t bars = 0;

    int64_t Frames(float sampleRate) const;
};

/// The files of a mix on its way to becoming a riff: a take, which the render fills, and the exported riff that is
/// made around it. They are deleted with the object.
class DBounce {
public:
    DBounce(const std::string& folder, SongSpan span);
    DBounce(const DBounce&) = delete;
    DBounce& operator=(const DBounce&) = delete;
    ~DBounce();

    const std::string& TakePath() const { return mTakePath; }
    /// Returns the path of the exported riff. Throws DException.
    const std::string& Pack() const;

private:
    const SongSpan mSpan;
    const std::string mTakePath;
    const std::string mValuesPath;
    const std::string mArchivePath;
};

} // namespace marrowfen
