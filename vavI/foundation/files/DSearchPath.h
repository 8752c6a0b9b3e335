#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace marrowfen {

inline constexpr char kSearchPathRiffs[] = "Riffs";
inline constexpr char kSearchPathDrumSessions[] = "Stickwells";
inline constexpr char kSearchPathMetronomes[] = "Metronomes";
inline constexpr char kSearchPathSong[] = "Song";

/// A named, ordered list of the folders and archives that hold one kind of content. Any thread may use it.
class DSearchPath {
public:
    virtual ~DSearchPath() = default;

    /// The path of that name, made on first use. The registry owns it until DeleteAll.
    static DSearchPath* Get(const std::string& name);
    /// For shutdown, when no reader is left.
    static void DeleteAll();

    /// Names are appended to the folder as it stands, so it ends with "/" or an archive's "?".
    void AddFolder(const std::string& folder);

    /// The first match of the first folder that has one, or "". See DPath::EscapePattern for names from outside.
    std::string Find(const std::string& pattern) const;
    /// Appends the matches of every folder, and returns the number of folders.
    int FindAll(const std::string& pattern, std::vector<std::string>& paths) const;

private:
    std::vector<std::string> Folders() const;

    mutable std::mutex mMutex;
    std::vector<std::string> mFolders;
};

} // namespace marrowfen
