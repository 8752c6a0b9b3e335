/*
 * Reads a panel from a zip archive and decodes its images on demand. The constructor sorts the
 * entry names into a tree, and ReadRoot then reads the descriptions and keeps pointers to the
 * backdrops and control folders in that tree. ShareImage decodes an image when it is first asked
 * for and keeps it in its entry; ReleaseFrames drops those of a control's set. Damaged
 * descriptions and indexes out of range end in Fail, which throws.
 */
#include "controls/DPanelZipResource.h"

#include "controls/ControlsMessages.h"
#include "foundation/DException.h"
#include "foundation/DMetaText.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/ArchiveCache.h"
#include "foundation/files/DArchiveStream.h"
#include "foundation/files/DZipArchive.h"
#include "windowing/graphics/DBitmap.h"

#include <algorithm>

namespace marrowfen {

namespace {

constexpr std::string_view kDescriptionExtension = ".nfo";
constexpr char kPanelDescription[] = "backdrop.nfo";
// In bytes, 1048576. It bounds the text that ReadDescription allocates from the size an entry
// states.
constexpr int64_t kLongestDescription = 1 << 20;
constexpr int kNoEntry = -1;

// In the order of ImageKind.
constexpr const char* kFrameFolders[] = {"mask", "special", "visual"};

// A dot parts folders as a slash does, unless it begins a three-letter extension.
DStringList SplitEntryName(const std::string& name)
{
    // Both "gain/visual/01.png" and "gain.visual.01.png" become gain, visual and 01.png.
    DStringList components(1);
    for (size_t i = 0; i < name.size(); ++i) {
        const bool beginsExtension = name.size() - i == kDescriptionExtension.size();
        if (!beginsExtension && (name[i] == '/' || name[i] == '.'))
            components.emplace_back();
        else
            components.back() += name[i];
    }
    // Drops the empty part that a folder's closing slash leaves, so "gain/" becomes gain alone. A
    // last part of a single character goes as well.
    if (components.back().size() < 2)
        components.pop_back();
    return components;
}

} // namespace

/// A file or a folder of the archive, with its image once that has been decoded.
struct DPanelZipResource::Entry {
    std::string name;
    int index = kNoEntry;
    // Adding a child can move its siblings, so a pointer to an entry may be kept only once the
    // list that holds it has stopped growing.
    std::vector<Entry> children;
    std::unique_ptr<DBitmap> image;

    Entry* Find(std::string_view childName)
    {
        // From the back, where the entries of a sorted archive find their folder at once.
        const auto found = std::find_if(children.rbegin(), children.rend(),
                                        [&](const Entry& child) { return child.name == childName; });
        return found == children.rend() ? nullptr : &*found;
    }

    Entry& FindOrAdd(const std::string& childName, int childIndex = kNoEntry)
    {
        Entry* found = Find(childName);
        // A name already present keeps its index, so of two entries with the same name the first
        // counts.
        return found ? *found : children.emplace_back(Entry{childName, childIndex, {}, nullptr});
    }

    void Insert(const DStringList& components, int entryIndex)
    {
        Entry* entry = this;
        // Only the last part brings the entry's index; folders created on the way to it get none.
        for (size_t i = 0; i < components.size(); ++i)
            entry = &entry->FindOrAdd(components[i], i + 1 == components.size() ? entryIndex : kNoEntry);
    }
};

std::shared_ptr<DPanelZipResource> DPanelZipResource::Load(const std::string& path)
{
    return std::shared_ptr<DPanelZipResource>(new DPanelZipResource(path));
}

DPanelZipResource::DPanelZipResource(const std::string& path)
    : mPath(path), mArchive(ArchiveCache::Open(path)), mRoot(std::make_unique<Entry>())
{
    if (!mArchive)
        Fail("it is missing or is not a zip archive");
    for (int index = 0; index < mArchive->EntryCount(); ++index)
        mRoot->Insert(SplitEntryName(mArchive->EntryName(index)), index);
    // Must follow the loop, since ReadRoot keeps pointers into the finished tree.
    ReadRoot();
}

DPanelZipResource::~DPanelZipResource() = default;

// Descriptions and folders fill two separate lists, and one control index serves both. Their names
// are not compared, so the archive must hold the .nfo files and the control folders in the same
// order.
void DPanelZipResource::ReadRoot()
{
    for (Entry& entry : mRoot->children) {
        // Tested before the extension, or the panel's own description would become a control.
        if (entry.name == kPanelDescription) {
            mPanelDescription = ReadDescription(entry);
        } else if (entry.name.ends_with(kDescriptionExtension)) {
            // A control is named after its file: gain.nfo describes gain.
            const std::string name = entry.name.substr(0, entry.name.size() - kDescriptionExtension.size());
            mControlDescriptions.emplace_back(ReadDescription(entry))->SetString(kKeyControlName, name);
        } else if (entry.name.starts_with("backdrop")) {
            AddBackdrops(entry);
        } else {
            // Frame folders are added where missing, so that the lookup in FrameEntries does not
            // give null. This grows only the children of this entry, not the list being walked.
            for (const char* folder : kFrameFolders)
                entry.FindOrAdd(folder);
            mControlFolders.push_back(&entry);
        }
    }
    if (!mPanelDescription)
        Fail(Format("it has no %s", kPanelDescription));
}

void DPanelZipResource::AddBackdrops(Entry& entry)
{
    // At most one of these three is taken, and the frames of a visual folder follow it. The order
    // of adding gives the backdrops their numbers.
    if (entry.name == "backdrop.png" || entry.name == "backdrop.jpg")
        mBackdrops.push_back(&entry);
    else if (Entry* jpeg = entry.Find("visual.jpg"))
        mBackdrops.push_back(jpeg);
    else if (Entry* png = entry.Find("visual.png"))
        mBackdrops.push_back(png);

    if (Entry* frames = entry.Find("visual"))
        for (Entry& frame : frames->children)
            mBackdrops.push_back(&frame);
}

DMessagePtr DPanelZipResource::ReadDescription(const Entry& entry) const
{
    // An entry without an index gets size -1, so that it ends in the same Fail as a text that is
    // too long, cut short or not parsed.
    const int64_t size = entry.index == kNoEntry ? -1 : mArchive->EntrySize(entry.index);
    DMessagePtr description;
    if (size >= 0 && size <= kLongestDescription) {
        std::string text(static_cast<size_t>(size), '\0');
        if (mArchive->ReadEntry(entry.index, 0, text.data(), size) == size)
            description = DMetaText::Parse(text);
    }
    if (!description)
        Fail(Format("%s is damaged", entry.name));
    return description;
}

void DPanelZipResource::PanelDescription(const DMessagePtr& into)
{
    into->MergeFrom(mPanelDescription);
}

void DPanelZipResource::LoadBackdrop(DBitmap& into, int number)
{
    if (number >= 1 && number <= static_cast<int>(mBackdrops.size()))
        ShareImage(*mBackdrops[number - 1], into);
}

void DPanelZipResource::LoadImage(const std::string& name, DBitmap& into)
{
    Entry* entry = mRoot->Find(name);
    // If logo holds only visual, and that only 01.png, the walk below ends at 01.png. It stops at
    // an entry where no child or more than one holds something.
    const auto holdsSomething = [](const Entry& child) { return child.index != kNoEntry || !child.children.empty(); };
    // A folder with a single entry stands for it. The frame folders that the archive lacks do not count.
    while (entry && std::count_if(entry->children.begin(), entry->children.end(), holdsSomething) == 1)
        entry = &*std::find_if(entry->children.begin(), entry->children.end(), holdsSomething);
    if (entry)
        ShareImage(*entry, into);
}

int DPanelZipResource::ControlCount()
{
    return static_cast<int>(mControlDescriptions.size());
}

void DPanelZipResource::ControlDescription(int index, const DMessagePtr& into)
{
    if (index < 0 || index >= ControlCount())
        Fail(Format("control %d is out of range", index));
    into->MergeFrom(mControlDescriptions[index]);
}

int DPanelZipResource::FrameCount(int index, ImageKind kind)
{
    return static_cast<int>(FrameEntries(index, kind).size());
}

void DPanelZipResource::LoadFrame(int index, ImageKind kind, int frame, DBitmap& into)
{
    if (frame < 0 || frame >= FrameCount(index, kind))
        Fail(Format("frame %d of control %d is out of range", frame, index));
    // Cached frames go first; otherwise the entry's own image is shared, and decoded now if it has
    // to be.
    if (const FrameList* cached = CachedFrames(index, kind))
        into.Reference(*(*cached)[frame]);
    else
        ShareImage(FrameEntries(index, kind)[frame], into);
}

void DPanelZipResource::ReleaseFrames(int index, ImageKind kind)
{
    // Frames are held by the cached list and by the tree, so both let go. The entries keep their
    // indexes, and a later LoadFrame decodes again. A control index out of range is ignored here
    // instead of failing.
    DPanelResource::ReleaseFrames(index, kind);
    if (index >= 0 && index < static_cast<int>(mControlFolders.size()))
        for (Entry& frame : FrameEntries(index, kind))
            frame.image.reset();
}

std::vector<DPanelZipResource::Entry>& DPanelZipResource::FrameEntries(int index, ImageKind kind)
{
    if (index < 0 || index >= static_cast<int>(mControlFolders.size()))
        Fail(Format("the folder of control %d is out of range", index));
    return mControlFolders[index]->Find(kFrameFolders[static_cast<int>(kind)])->children;
}

void DPanelZipResource::ShareImage(Entry& entry, DBitmap& into)
{
    // An entry that stands for no file in the archive leaves the bitmap unchanged.
    if (entry.index == kNoEntry)
        return;
    if (!entry.image) {
        DArchiveStream stream(mArchive, entry.index);
        entry.image = std::make_unique<DBitmap>();
        entry.image->LoadFromStream(stream);
        entry.image->CreateLayer(nullptr);
    }
    into.Reference(*entry.image);
}

void DPanelZipResource::Fail(const std::string& problem) const
{
    // Does not return, and callers rely on that: they go on to use what they have just checked.
    throw DException(Format("The panel \"%s\" cannot be read: %s.", mPath, problem));
}

} // namespace marrowfen
