/*
 * Reads riffs out of a zip, either a song file or an exported riff, and writes exported riffs. The
 * constructor sorts the entries into groups, checks their names and parses the values of the
 * riffs, so damage found there throws before anything is unpacked. Unpack then looks up a riff's
 * layer files, extracts them and returns a changed copy of its values. The set of files already
 * unpacked and the text on missing layers build up over the calls on one archive. PackRiff works
 * the other way, from a riff file and a work folder to a new zip.
 */
#include "app/DRiffArchive.h"

#include "app/DWorkFolder.h"
#include "app/RiffSettings.h"
#include "foundation/DException.h"
#include "foundation/DMetaText.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/DPath.h"
#include "foundation/files/DZipArchive.h"
#include "foundation/files/FileHelpers.h"
#include "riffs/song/SongMessages.h"

#include <algorithm>
#include <set>

namespace marrowfen {

namespace {

// Follows a layer's key to give a second key, which holds the path of the file within the song.
constexpr char kSuffixFullPath[] = ".fullpath";
/// Hours of automation on every layer stay far below this.
constexpr int64_t kLargestRiffFile = 256 << 20;

/// The keys that name the riff's layer files.
std::vector<std::string> LayerKeys(const std::string& prefix)
{
    std::vector<std::string> keys;
    for (int layer = 0; layer < kLayersPerRiff; ++layer)
        keys.push_back(prefix + ".recorder.layer" + std::to_string(layer));
    return keys;
}

// One group for each folder under "riffs", in the order in which they first appear: folders[i] is
// the name of groups[i]. "riffs/A/1.wav" and "riffs/A/2.wav" share a group, and "riffs/B/1.wav"
// starts the next.
std::vector<RiffGroup> GroupSongEntries(const DZipArchive& archive)
{
    std::vector<RiffGroup> groups;
    std::vector<std::string> folders;
    for (const int entry : archive.FindMatches("*riffs*")) {
        const DStringList pieces = Tokenize(archive.EntryName(entry), '/');
        // The pattern also matches names with the word elsewhere in them, so the first piece
        // decides.
        if (pieces.size() < 2 || pieces[0] != "riffs")
            continue;
        const size_t group = std::ranges::find(folders, pieces[1]) - folders.begin();
        if (group == folders.size()) {
            folders.push_back(pieces[1]);
            groups.push_back({.entries = {}, .isSongLayers = pieces[1] == kSongLayersRiffName});
        }
        groups[group].entries.push_back(entry);
    }
    return groups;
}

// A single piece that fails is enough to refuse the path.
bool StaysInsideFolder(const std::string& relativePath)
{
    return std::ranges::all_of(Tokenize(relativePath, '/'), IsPathComponent);
}

} // namespace

std::vector<RiffGroup> GroupArchiveRiffs(const std::string& path, const DZipArchive& archive)
{
    const std::string lowerCase = ToLower(path);
    if (lowerCase.ends_with(kSongExtension))
        return GroupSongEntries(archive);
    if (!lowerCase.ends_with(kRiffFileExtension))
        return {};
    // An exported riff has no folder name to go by, so the name of its message file tells whether
    // it holds the song layers.
    const auto songLayers = archive.FindEntry(std::string(kSongLayersRiffName) + kRiffMessageExtension);
    return {{.entries = archive.FindMatches("*"), .isSongLayers = songLayers.has_value()}};
}

// The groups are built from the open zip, so mZip must stay declared before mGroups.
DRiffArchive::DRiffArchive(const std::string& path)
    : mZip(DZipArchive::Open(path)), mGroups(GroupArchiveRiffs(path, *mZip))
{
    std::set<std::string> names;
    for (int entry = 0; entry < mZip->EntryCount(); ++entry) {
        const std::string& name = mZip->EntryName(entry);
        if (!StaysInsideFolder(name))
            throw DException("It names a file outside itself, " + name + ", and may be an attack.");
        // No zip that we write holds a name twice, and which of the two files is meant cannot be told.
        if (!names.insert(name).second)
            throw DException("It holds two files named " + name + ", and is damaged.");
    }
    for (size_t group = 0; group < mGroups.size(); ++group) {
        for (const int entry : mGroups[group].entries) {
            const std::string file = FileNameOf(mZip->EntryName(entry));
            if (!file.ends_with(kRiffMessageExtension) || file.starts_with('.'))
                continue;
            // A riff file with the base name "Bass" gives the prefix ".Bass", and so layer keys
            // such as ".Bass.recorder.layer0".
            const std::string prefix = "." + BaseNameOf(file);
            const DMessagePtr values = ReadValues(entry);
            // Values that are all another riff's would make an empty one.
            if (std::ranges::none_of(values->Items(),
                                     [&](const auto& item) { return item.first.starts_with(prefix + "."); }))
                throw DException("The riff " + mZip->EntryName(entry) + " is damaged.");
            const bool isSongLayers = mGroups[group].isSongLayers || HasSongLayersMark(*values);
            mRiffs.push_back({prefix, values, isSongLayers, group});
        }
    }
}

// Defined here because the header only declares DZipArchive, which the unique_ptr needs complete
// to delete it.
DRiffArchive::~DRiffArchive() = default;

DMessagePtr DRiffArchive::ReadValues(int entry)
{
    const int64_t size = mZip->EntrySize(entry);
    // The size is the archive's claim, so the buffer is capped. An entry said to hold 300 MiB gets
    // 256 MiB, the read then falls short of its size, and the riff is refused as damaged.
    std::string text(std::clamp<int64_t>(size, 0, kLargestRiffFile), '\0');
    const bool isWhole = mZip->ReadEntry(entry, 0, text.data(), static_cast<int64_t>(text.size())) == size;
    const DMessagePtr values = isWhole ? DMetaText::Parse(text, kMsgReadMeta) : nullptr;
    if (!values || values->Items().empty())
        throw DException("The riff " + mZip->EntryName(entry) + " is damaged.");
    return values;
}

void DRiffArchive::NoteLeftOut(const ArchivedRiff& riff, int missing)
{
    const std::string slots = riff.prefix + ".recorder.layer";
    int beyond = 0;
    // Counts keys whose layer number is kLayersPerRiff or more. A key with another dot after the
    // number belongs to a layer already counted, and a number that does not parse is taken as 0
    // and so not counted.
    for (const auto& [key, item] : riff.values->Items())
        if (key.starts_with(slots) && ParseInt64(key.substr(slots.size())).value_or(0) >= kLayersPerRiff &&
            key.find('.', slots.size()) == std::string::npos)
            ++beyond;
    const std::string name = riff.values->StringOr(riff.prefix + ".title", riff.prefix.substr(1));
    const auto layers = [](int count) { return Format(count == 1 ? "%d layer" : "%d layers", count); };
    if (beyond > 0)
        mLeftOut += Format("\n%s: %s beyond the %d that a riff holds", name, layers(beyond), kLayersPerRiff);
    if (missing > 0)
        mLeftOut += Format("\n%s: %s whose recordings the file lacks", name, layers(missing));
}

/// A layer that was dragged in from another riff still lies in that one's folder.
std::optional<int> DRiffArchive::FindLayerEntry(const ArchivedRiff& riff, const std::string& layerKey) const
{
    const std::string file = FileNameOf(riff.values->StringOr(layerKey));
    if (file.empty())
        return std::nullopt;
    // The riff's own group is searched first, by file name alone, so the folders in the stored
    // value do not matter. Only then is the full path looked up in the whole zip.
    for (const int entry : mGroups[riff.group].entries)
        if (FileNameOf(mZip->EntryName(entry)) == file)
            return entry;
    return mZip->FindEntry(riff.values->StringOr(layerKey + kSuffixFullPath));
}

DMessagePtr DRiffArchive::Unpack(const ArchivedRiff& riff, const std::string& folder)
{
    // The archive's own values stay as they are: FindLayerEntry still reads the full path from
    // them after it has been removed from this copy.
    const auto values = std::make_shared<DMessage>(*riff.values);
    std::vector<int> entries;
    int64_t bytes = 0;
    int missing = 0;
    for (const std::string& key : LayerKeys(riff.prefix)) {
        values->RemoveItem(key + kSuffixFullPath);
        const auto entry = FindLayerEntry(riff, key);
        // A layer that is named but not found is no error. It is counted, and reported through
        // LeftOut.
        missing += values->Has(key) && !entry;
        if (entry && !mUnpacked.contains(folder + FileNameOf(mZip->EntryName(*entry)))) {
            entries.push_back(*entry);
            bytes += mZip->EntrySize(*entry);
        }
    }
    NoteLeftOut(riff, missing);
    // The sizes are the archive's word, so a hostile one is stopped before it can fill the disk.
    if (bytes > DPath::FreeSpace(folder))
        throw DException("The riff would take more room than the disk has left.\n\nThe disk is full.");

    // Two layers of this riff may name one file, and both pass the test above since nothing had
    // been inserted yet. The insert lets only the first extract it.
    for (const int entry : entries) {
        const std::string& name = mZip->EntryName(entry);
        const bool isNew = mUnpacked.insert(folder + FileNameOf(name)).second;
        if (isNew && !mZip->ExtractEntry(entry, folder, /*keepFolders=*/false))
            throw DException("The layer " + name + " could not be unpacked.");
    }
    return values;
}

// Turns a value such as "1.wav" into "1.wv" where that file exists. Other layers keep their value
// and are not counted. The folder must end in a slash, since the file name is simply appended.
int UsePackedLayers(DMessage& values, const std::string& prefix, const std::string& folder)
{
    int count = 0;
    for (const std::string& key : LayerKeys(prefix)) {
        const std::string packed = BaseNameOf(values.StringOr(key)) + ".wv";
        if (values.Has(key) && DPath::IsFile(folder + packed)) {
            values.SetString(key, packed);
            ++count;
        }
    }
    return count;
}

void PackRiff(const std::string& riffFile, const std::string& workFolder, const std::string& destination)
{
    const DMessagePtr values = ReadMessageFile(riffFile);
    // A set, so that a file used by two layers is added once. DRiffArchive refuses a zip that
    // holds a name twice.
    std::set<std::string> layerFiles;
    for (const std::string& key : LayerKeys("." + BaseNameOf(riffFile))) {
        const std::string relativePath = values->StringOr(key + kSuffixFullPath);
        // A layer whose path leads outside the work folder, or whose file is not there, is left
        // out without an error.
        if (StaysInsideFolder(relativePath) && DPath::IsFile(workFolder + relativePath))
            layerFiles.insert(workFolder + relativePath);
        values->RemoveItem(key + kSuffixFullPath);
    }
    // Written before the zip is made, so that the riff file packed below no longer has the full
    // paths.
    WriteMessageFile(riffFile, values);

    const auto zip = DZipArchive::Create(destination);
    const auto add = [&](const std::string& file) { return zip->AddFile(file, FileNameOf(file)); };
    // The first failure stops the chain, so Commit is reached only when all the files have been
    // added.
    if (!std::ranges::all_of(layerFiles, add) || !add(riffFile) || !zip->Commit())
        throw DException("The riff could not be written to " + destination);
}

} // namespace marrowfen
