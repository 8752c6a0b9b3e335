#pragma once

#include "foundation/DMessage.h"

#include <set>
#include <string>
#include <vector>

namespace marrowfen {

inline constexpr char kSongExtension[] = ".fgs";
inline constexpr char kRiffMessageExtension[] = ".rif";

/// The folder in which a song lies unpacked while it is open. The engine records into it and plays from it, a song file
/// is a zip of it, and after a crash it is all that there is to recover from.
///
///     song.sng                    the name, the master gain and the arrangement
///     riffs/riff1/riff1.rif       a riff's saved values
///     riffs/riff1/*.psi           its takes
///
/// It holds nothing but its path, so any thread may use it. No operation deletes a file that is open (see DOpenFile).
class DWorkFolder {
public:
    /// The path ends with "/". An empty one is a folder that could not be made: nothing is ever deleted there.
    explicit DWorkFolder(std::string path) : mPath(std::move(path)) {}

    /// These two create the folder. All ordinary songs use the same one; each shared song has its own.
    static DWorkFolder OfLocalSong(const std::string& tempFolder);
    static DWorkFolder OfSharedSong(const std::string& tempFolder, const std::string& songName);

    const std::string& Path() const { return mPath; }
    std::string SongFile() const { return mPath + "song.sng"; }
    /// Creates it when it is missing. Throws DException.
    std::string RiffList() const;
    std::string RiffFolder(const std::string& riffName) const { return RiffList() + riffName + "/"; }

    /// The song file that the folder was opened from or last saved to, kept beside the folder rather than in it, so
    /// that a recovery can name the song without any song file carrying a path of this computer. An empty path
    /// forgets it. Throws DException.
    void RememberSongFile(const std::string& songFile) const;
    /// Empty when there is none, or it cannot be read.
    std::string RememberedSongFile() const;

    /// Replaces whatever the folder holds with the song file's contents.
    [[nodiscard]] bool Unpack(const std::string& songFile) const;
    /// On failure the song file is as it was.
    [[nodiscard]] bool Pack(const std::string& songFile) const;
    /// Packs it into the songs folder under a new name, before it is lost. Gives that file, or else a folder that
    /// holds the files unpacked; nothing when both fail.
    [[nodiscard]] std::string SetAside() const;
    /// The same, with each of these takes of the folder a layer of its riff, so that the song opens showing them and
    /// saves keeping them. A take outside any riff's folder, or beyond a full riff's layers, goes along as a file.
    [[nodiscard]] std::string SetAside(const std::vector<std::string>& strayTakes) const;
    /// Makes a take of the folder the next layer of its riff. False for a take outside any riff's folder, or beyond a
    /// full riff's layers. Throws DException.
    bool AdoptAsLayer(const std::string& take) const { return NameAsLayer(take, mPath); }

    void Empty() const;
    /// For a process that ends right after and has saved what the folder holds: the folder goes from its place at once,
    /// so that the next start finds nothing to recover, and a process of its own deletes it, files that are still open
    /// too, since the system takes seconds to free a long song's takes once it has written them out.
    void Discard() const;
    /// Deletes, in the background, what a discarded folder's deletion left when it was cut short.
    void RemoveDiscarded() const;
    void RemoveEmptyRiffFolders() const;
    /// Deletes all but the song message file, these riff files and the layer files that they name. Throws DException,
    /// with nothing deleted, when one of the riff files cannot be read.
    void Prune(const std::vector<std::string>& riffFiles) const;
    /// Deletes the other riff files, and nothing else.
    void PruneRiffFiles(const std::vector<std::string>& riffFiles) const;
    /// Deletes the song message file and every riff file, and nothing else. A shared song's folder is left as a cache
    /// of its server's files.
    void RemoveSongAndRiffFiles() const;

    /// The layer files that the folder's riff files name. Throws DException when one of those cannot be read.
    std::vector<std::string> LayerFiles() const;
    /// The files that neither are riff files nor are named by one, such as a take that a crash cut short. Throws
    /// DException when a riff file cannot be read.
    std::vector<std::string> StrayFiles() const;

private:
    /// With the files below `riffFiles`, laid out as the folder is, in place of its own.
    std::string SetAsideWith(const std::string& riffFiles) const;
    /// Writes the take's riff file below the folder, with the take in its first free slot and named as the riff's next
    /// take. False when the take stays a file that no layer names.
    bool NameAsLayer(const std::string& take, const std::string& folder) const;
    std::string SongFileNote() const;
    /// Beside the folder, followed by a unique name.
    std::string DiscardedPrefix() const;
    std::set<std::string> FilesNamedBy(const std::vector<std::string>& riffFiles) const;
    std::vector<std::string> LayerFilesNamedBy(const std::string& riffFile) const;
    std::vector<std::string> FindFiles(const std::string& pattern) const;

    std::string mPath;
};

/// Writes a riff's saved values, whose keys begin with `riffPath`, under keys that begin with the file's base name.
/// Where `writtenTo` is given, the values for that file are written there instead. Throws DException, and leaves the
/// old file whole.
void WriteRiffValues(const std::string& file, const DMessagePtr& values, const std::string& riffPath,
                     const std::string& writtenTo = {});

/// Writes the values of a song, in the same way.
void WriteSongValues(const std::string& file, const DMessagePtr& values);

} // namespace marrowfen
