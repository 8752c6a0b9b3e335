/*
 * Keeps an open song unpacked in a folder: song files are extracted into it and zipped from it,
 * and what it holds can be set aside under a new name. The riff files decide what belongs to the
 * song. A layer's ".fullpath" value names its take relative to the folder, and pruning and the
 * search for strays compare the files on disk with the set of those names, both sides normalised.
 * An empty path marks a folder that could not be made, and the methods that list or delete files
 * check for it. The note of the song file lies beside the folder and goes when the folder is
 * emptied or discarded.
 */
#include "app/DWorkFolder.h"

#include "app/AppMessages.h"
#include "foundation/DException.h"
#include "foundation/DMetaText.h"
#include "foundation/ScopeGuard.h"
#include "foundation/StringUtilities.h"
#include "foundation/UUID.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"
#include "foundation/files/ZipFiles.h"
#include "riffs/RiffsMessages.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>

namespace marrowfen {

namespace {

constexpr char kLocalSongFolder[] = "com.fretgrove.caches.rcs";
constexpr char kRiffListName[] = "riffs";
constexpr char kSuffixLayerFile[] = ".fullpath";
constexpr char kSuffixTakeCounter[] = ".layernameindex";
constexpr char kSuffixSongFileNote[] = ".songfile";
constexpr char kSuffixDiscarded[] = ".discarded-";

DWorkFolder Create(const std::string& path)
{
    return DWorkFolder(DPath::CreateFolder(path) ? path : std::string());
}

// For an empty folder the pattern would be a bare "*", which means the current directory, so
// nothing is listed then.
std::vector<std::string> EntriesOf(const std::string& folder)
{
    std::vector<std::string> entries;
    if (!folder.empty())
        DPath::Glob(folder + "*", entries);
    return entries;
}

// Works on the text alone, without the disk: "a//b/./c.psi" becomes "a/b/c.psi". Without it a
// needed take that is spelled in another way would not be found in the set, and Prune would delete
// it.
std::string Normalised(const std::string& path)
{
    return std::filesystem::path(path).lexically_normal();
}

/// The working copy is saved at every stop, and most of its files have not changed by then.
void WriteIfChanged(const std::string& file, const DMessagePtr& values)
{
    if (!DPath::IsFile(file) || ReadTextFileString(file) != DMetaText::Format(values))
        WriteMessageFile(file, values);
}

} // namespace

DWorkFolder DWorkFolder::OfLocalSong(const std::string& tempFolder)
{
    return Create(tempFolder + kLocalSongFolder + "/");
}

DWorkFolder DWorkFolder::OfSharedSong(const std::string& tempFolder, const std::string& songName)
{
    const DStringList pieces = Tokenize(songName, '/');
    return Create(tempFolder + kLinkCacheFolder + "/" + ToPathComponent(pieces.empty() ? "" : pieces.back()) + "/");
}

std::string DWorkFolder::RiffList() const
{
    const std::string name = mPath + kRiffListName;
    // A plain file under that name would keep the folder from being made, so it goes first.
    if (!mPath.empty() && DPath::IsFile(name) && !DPath::Delete(name))
        throw DException("Unable to delete RiffListPath!");
    if (mPath.empty() || !DPath::CreateFolder(name))
        throw DException("Unable to create RiffListPath!");
    return name + "/";
}

void DWorkFolder::RememberSongFile(const std::string& songFile) const
{
    if (mPath.empty())
        return;
    if (songFile.empty())
        DPath::Delete(SongFileNote());
    else if (RememberedSongFile() != songFile)
        try {
            WriteTextFileSafely(SongFileNote(), songFile);
        } catch (const DException&) {
            // On a full disk the new note may need the old one's room; and no note is better than one that names
            // another file, which a recovered song would be saved over.
            DPath::Delete(SongFileNote());
            // When this attempt fails too, its exception reaches the caller and no note is left.
            WriteTextFileSafely(SongFileNote(), songFile);
        }
}

std::string DWorkFolder::RememberedSongFile() const
{
    const std::string note = SongFileNote();
    try {
        return !mPath.empty() && DPath::IsFile(note) ? ReadTextFileString(note) : std::string();
    } catch (const DException& error) {
        DException::Log(error);
        return {};
    }
}

// Cuts the trailing "/", so that the note lies beside the folder: "/tmp/song/" gives
// "/tmp/song.songfile". With an empty path only the suffix would be left, a file in the current
// directory, so the callers check the path first.
std::string DWorkFolder::SongFileNote() const
{
    return mPath.substr(0, mPath.size() - 1) + kSuffixSongFileNote;
}

std::string DWorkFolder::DiscardedPrefix() const
{
    return mPath.substr(0, mPath.size() - 1) + kSuffixDiscarded;
}

bool DWorkFolder::Unpack(const std::string& songFile) const
{
    // This removes the note of the song file too, so RememberSongFile has to come after Unpack.
    // The old contents are gone even when the archive then cannot be extracted.
    Empty();
    return !mPath.empty() && ExtractArchive(songFile, mPath);
}

bool DWorkFolder::Pack(const std::string& songFile) const
{
    return ZipFolder(mPath, songFile, /*compress=*/false);
}

std::string DWorkFolder::SetAside() const
{
    return SetAsideWith({});
}

std::string DWorkFolder::SetAside(const std::vector<std::string>& strayTakes) const
{
    // The changed riff files are written to a folder of their own, which the guard deletes once
    // SetAsideWith has packed or copied them.
    const std::string riffFiles = GetTempFolder() + ".unrecovered-" + CreateUUIDString() + "/";
    const ScopeGuard removed([&] { DeleteTree(riffFiles, /*inBackground=*/false); });
    // A failure ends the adopting but not the rescue: the takes that were not reached go along as
    // files that no layer names.
    try {
        for (const std::string& take : strayTakes)
            NameAsLayer(take, riffFiles);
    } catch (const DException& error) {
        DException::Log(error);
    }
    return SetAsideWith(riffFiles);
}

std::string DWorkFolder::SetAsideWith(const std::string& riffFiles) const
{
    const std::string name = "Unrecovered " + CreateUUIDString();
    const std::string file = GetSongsFolder() + name + kSongExtension;
    const bool packed = IsDirectory(riffFiles) ? ZipFolderOver(mPath, riffFiles, file, /*compress=*/false) : Pack(file);
    if (packed)
        return file;

    // A second name for each file takes no room, so this works on a full disk too.
    using std::filesystem::copy_options;
    const std::string folder = GetTempFolder() + name;
    std::error_code error;
    std::filesystem::copy(mPath, folder, copy_options::recursive | copy_options::create_hard_links, error);
    if (!error && IsDirectory(riffFiles))
        std::filesystem::copy(riffFiles, folder, copy_options::recursive | copy_options::overwrite_existing, error);
    return error ? std::string() : folder;
}

// It does not check whether a layer names the take already, so a take that is passed twice fills
// two slots.
bool DWorkFolder::NameAsLayer(const std::string& take, const std::string& folder) const
{
    // The text is cut before the prefix is checked, so the minimum keeps substr from throwing on a
    // path shorter than the folder's. "riffs/riff1/a.psi" gives three steps; a file that lies
    // higher or deeper gives another number and is refused.
    const DStringList steps = Tokenize(std::string_view(take).substr(std::min(mPath.size(), take.size())), '/');
    if (!take.starts_with(mPath) || steps.size() != 3 || steps[0] != kRiffListName)
        return false;
    const std::string& riff = steps[1];
    const std::string riffFile = Format("%s/%s/%s%s", kRiffListName, riff, riff, kRiffMessageExtension);
    const std::string written = folder + riffFile;
    // An earlier take of the same riff may have written its file to this folder already. Reading
    // that one keeps the slot and the number that the earlier take was given.
    const std::string source = DPath::IsFile(written) ? written : mPath + riffFile;
    // A riff made since the last stop has no file yet: the take becomes its first layer, and the rest of it is as a
    // new riff's.
    const DMessagePtr values = DPath::IsFile(source) ? ReadMessageFile(source) : MakeMessage(kMsgReadState);
    const std::string recorder = "." + riff + ".recorder";
    for (int slot = 0; slot < kLayersPerRiff; ++slot) {
        const std::string key = Format("%s.layer%d", recorder, slot);
        // Either key marks the slot as taken.
        if (values->Has(key) || values->Has(key + kSuffixLayerFile))
            continue;
        // With layer0 of riff1 taken and the counter at 4, the take goes to
        // ".riff1.recorder.layer1" with the title "take004", and 5 is stored for the next one.
        const int64_t counter = values->Int64Or(recorder + kSuffixTakeCounter, 1);
        values->SetInt64(recorder + kSuffixTakeCounter, counter + 1);
        values->SetString(key, steps[2]);
        // Stored relative to the folder, since LayerFilesNamedBy puts the folder's path in front
        // again.
        values->SetString(key + kSuffixLayerFile, take.substr(mPath.size()));
        values->SetString(key + ".title", Format("take%03d", static_cast<int>(counter)));
        // When the target is not the work folder itself, the riff's subfolder may not exist there
        // yet.
        DPath::CreateFolder(FolderOf(written));
        WriteMessageFile(written, values);
        return true;
    }
    // All slots are taken, and nothing has been written.
    return false;
}

void DWorkFolder::Empty() const
{
    for (const std::string& entry : EntriesOf(mPath))
        DPath::Delete(entry);
    if (!mPath.empty())
        DPath::Delete(SongFileNote());
}

void DWorkFolder::Discard() const
{
    if (mPath.empty())
        return;
    // The unique name keeps the rename from meeting what an earlier discard left behind.
    const std::string discarded = DiscardedPrefix() + CreateUUIDString();
    std::error_code ignored;
    if (std::rename(mPath.substr(0, mPath.size() - 1).c_str(), discarded.c_str()) != 0) {
        // Without its trailing "/" an entry that is a link goes, rather than what it points to.
        for (const std::string& entry : EntriesOf(mPath))
            std::filesystem::remove_all(entry.substr(0, entry.find_last_not_of('/') + 1), ignored);
    } else if (!DeleteInOwnProcess(discarded)) {
        // The separate process did not take the deletion on, so it happens here and the caller
        // waits for it.
        std::filesystem::remove_all(discarded, ignored);
    }
    DPath::Delete(SongFileNote());
}

void DWorkFolder::RemoveDiscarded() const
{
    if (mPath.empty())
        return;
    std::vector<std::string> discarded;
    // The prefix is a literal path, so the characters in it that mean something in a pattern are
    // escaped.
    DPath::Glob(DPath::EscapePattern(DiscardedPrefix()) + "*", discarded);
    for (const std::string& folder : discarded)
        DeleteTree(folder, /*inBackground=*/true);
}

void DWorkFolder::RemoveEmptyRiffFolders() const
{
    // Goes two levels down, so that "riffs/riff1" can go while "riffs" itself stays.
    for (const std::string& folder : EntriesOf(mPath)) {
        if (!IsDirectory(folder))
            continue;
        // The system refuses a folder that holds anything, even a take that has only just been begun.
        std::error_code notEmpty;
        for (const std::string& riffFolder : EntriesOf(folder))
            if (IsDirectory(riffFolder))
                std::filesystem::remove(riffFolder, notEmpty);
    }
}

void DWorkFolder::Prune(const std::vector<std::string>& riffFiles) const
{
    // Has to come before the loop: an unreadable riff file throws here, while all the files are
    // still in place.
    const std::set<std::string> needed = FilesNamedBy(riffFiles);
    // Only the folders of the listed riffs count, so an empty file beside any other riff is
    // deleted.
    const auto isOfRiff = [&](const std::string& file) {
        return std::ranges::any_of(riffFiles,
                                   [&](const std::string& riff) { return FolderOf(riff) == FolderOf(file); });
    };
    for (const std::string& file : FindFiles("*")) {
        // An empty file beside a riff may be a take that is being prepared, and is not yet marked as open.
        const bool mayBecomeTake = GetFileSize(file) == 0 && isOfRiff(file);
        if (!needed.contains(Normalised(file)) && !mayBecomeTake)
            DPath::Delete(file);
    }
    // Comes last, since the deletions above may have emptied some folders.
    RemoveEmptyRiffFolders();
}

void DWorkFolder::PruneRiffFiles(const std::vector<std::string>& riffFiles) const
{
    const std::set<std::string> needed = FilesNamedBy(riffFiles);
    for (const std::string& file : FindFiles(std::string("*") + kRiffMessageExtension))
        if (!needed.contains(Normalised(file)))
            DPath::Delete(file);
}

void DWorkFolder::RemoveSongAndRiffFiles() const
{
    if (mPath.empty())
        return;
    // With no riff files to keep, none is read, so a damaged one cannot stop this. The takes stay,
    // as only riff files are looked for.
    PruneRiffFiles({});
    DPath::Delete(SongFile());
}

// A file that two layers name is listed twice.
std::vector<std::string> DWorkFolder::LayerFiles() const
{
    std::vector<std::string> files;
    for (const std::string& riffFile : FindFiles(std::string("*") + kRiffMessageExtension))
        std::ranges::copy(LayerFilesNamedBy(riffFile), std::back_inserter(files));
    return files;
}

std::vector<std::string> DWorkFolder::StrayFiles() const
{
    // The set holds the song file and the riff files as well as their takes, so what is left over
    // is named by nothing. An empty file counts as a stray too.
    const std::set<std::string> named = FilesNamedBy(FindFiles(std::string("*") + kRiffMessageExtension));
    std::vector<std::string> strays;
    for (const std::string& file : FindFiles("*"))
        if (!named.contains(Normalised(file)))
            strays.push_back(file);
    return strays;
}

std::set<std::string> DWorkFolder::FilesNamedBy(const std::vector<std::string>& riffFiles) const
{
    std::set<std::string> files = {Normalised(SongFile())};
    for (const std::string& riffFile : riffFiles) {
        const std::vector<std::string> layerFiles = LayerFilesNamedBy(riffFile);
        files.insert(layerFiles.begin(), layerFiles.end());
        files.insert(Normalised(riffFile));
    }
    return files;
}

std::vector<std::string> DWorkFolder::LayerFilesNamedBy(const std::string& riffFile) const
{
    const DMessagePtr values = ReadMessageFile(riffFile);
    // A failed read shows as this key in the message. Going on without the throw could give too
    // short a list, and Prune would then delete takes that the riff still needs.
    if (values->Has(kKeyBadMetaData))
        throw DException("Could not read back " + riffFile);
    std::vector<std::string> files;
    for (const auto& [key, item] : values->Items())
        if (key.ends_with(kSuffixLayerFile))
            files.push_back(Normalised(mPath + values->StringOr(key)));
    return files;
}

std::vector<std::string> DWorkFolder::FindFiles(const std::string& pattern) const
{
    std::vector<std::string> files;
    // With an empty path the search would start from the current directory, and the callers delete
    // what it finds.
    if (!mPath.empty())
        ListFilesRecursive(mPath + pattern, files);
    return files;
}

void WriteRiffValues(const std::string& file, const DMessagePtr& values, const std::string& riffPath,
                     const std::string& writtenTo)
{
    // This is the path of the final file, even when the values are written to `writtenTo`.
    values->SetString("riffdoc.savepath", file);
    // Renames the keys in the caller's own message: for "riff2.rif", those that began with
    // `riffPath` now begin with ".riff2".
    values->ReplaceKeyPrefix(riffPath, "." + BaseNameOf(file));
    WriteIfChanged(writtenTo.empty() ? file : writtenTo, values);
}

void WriteSongValues(const std::string& file, const DMessagePtr& values)
{
    // Part of the format, though nothing fills or reads them.
    values->SetString("productname", "");
    values->SetString("productversion", "");
    WriteIfChanged(file, values);
}

} // namespace marrowfen
