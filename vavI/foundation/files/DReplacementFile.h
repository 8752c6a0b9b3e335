#pragma once

#include <string>

namespace marrowfen {

/// A hidden path beside a destination, where its next content is written before it takes the old file's place.
/// What was written there is removed again unless it is committed.
class DReplacementFile {
public:
    explicit DReplacementFile(std::string destination);
    DReplacementFile(const DReplacementFile&) = delete;
    DReplacementFile& operator=(const DReplacementFile&) = delete;
    ~DReplacementFile();

    /// Nothing is there until the caller writes it.
    const std::string& Path() const { return mPath; }

    /// Flushes the new file to the disk and renames it over the destination, whose permissions it takes on.
    [[nodiscard]] bool Commit();

private:
    const std::string mDestination;
    const std::string mPath;
};

} // namespace marrowfen
