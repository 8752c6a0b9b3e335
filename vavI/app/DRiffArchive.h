#pragma once

#include "foundation/DMessage.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace marrowfen {

class DZipArchive;

inline constexpr char kRiffFileExtension[] = ".fgr";

/// The entries of one riff folder of a song file, or all those of an exported riff.
struct RiffGroup {
    std::vector<int> entries;
    bool isSongLayers = false;
};

/// A path that ends in neither ".fgs" nor ".fgr" has no groups.
std::vector<RiffGroup> GroupArchiveRiffs(const std::string& path, const DZipArchive& archive);

struct ArchivedRiff {
    /// What the keys of `values` begin with.
    std::string prefix;
    DMessagePtr values;
    bool isSongLayers = false;
    /// Duplicates share the folder, and so the group, of their original.
    size_t group = 0;
};

/// Takes riffs out of an exported riff or a song file. Everything here throws DException.
class DRiffArchive {
public:
    /// Reads the values of every riff, so that a damaged one is found before any has joined the song.
    explicit DRiffArchive(const std::string& path);
    ~DRiffArchive();

    const std::vector<ArchivedRiff>& Riffs() const { return mRiffs; }

    /// Unpacks the riff's layer files into a folder, and returns its values, in which they are now named by file name
    /// alone: where they lay in another song means nothing in this one.
    DMessagePtr Unpack(const ArchivedRiff& riff, const std::string& folder);
    /// A line for each riff unpacked without some of its layers, which the user is told of; empty when none was.
    const std::string& LeftOut() const { return mLeftOut; }

private:
    DMessagePtr ReadValues(int entry);
    void NoteLeftOut(const ArchivedRiff& riff, int missing);
    std::optional<int> FindLayerEntry(const ArchivedRiff& riff, const std::string& layerKey) const;

    const std::unique_ptr<DZipArchive> mZip;
    const std::vector<RiffGroup> mGroups;
    std::vector<ArchivedRiff> mRiffs;
    std::set<std::string> mUnpacked;
    std::string mLeftOut;
};

/// Has the layers use the WavPack files that were made beside their raw ones. Returns how many layers there are.
int UsePackedLayers(DMessage& values, const std::string& prefix, const std::string& folder);

/// Writes an exported riff: the riff file, which is rewritten on the way, and the layer files that it names inside the
/// work folder. Throws DException, and leaves the destination as it was.
void PackRiff(const std::string& riffFile, const std::string& workFolder, const std::string& destination);

} // namespace marrowfen
