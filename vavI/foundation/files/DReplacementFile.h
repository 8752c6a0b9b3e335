#pragma once

#include <string>

namespace marrowfen {

/// A hidden path beside a destination, where its next content is written before it takes the old file's place.
/// What was written there, a file or a folder, is removed again unless it is committed. A process that is killed first
/// cannot do that, so each replacement also leaves a note of its path among our own files, for the next start to clear
/// up.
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

    /// Removes the hidden files that replacements left when their process ended without them, and the notes of them.
    /// Those of a process that is still running, this one included, stay.
    static void RemoveAbandoned();

private:
    /// The hidden file and the note share the name.
    DReplacementFile(std::string destination, const std::string& name);

    const std::string mDestination;
    const std::string mPath;
    const std::string mNotePath;
    /// Locked for as long as this lives, which tells RemoveAbandoned to leave its file alone. -1 without a note.
    const int mNote;
};

} // namespace marrowfen
