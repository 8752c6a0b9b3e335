#pragma once

#include "controls/DPanelResource.h"

namespace marrowfen {

class DZipArchive;

/// A panel resource read from a zip archive:
///
///     backdrop.nfo                   the panel's description, as meta text
///     backdrop.png                   backdrop 1; backdrop/visual/* follow
///     Play.nfo                       the description of the control "Play"
///     Play/{mask,special,visual}/*   its frames, in the archive's order
///
/// Descriptions and folders are paired by their order in the archive. Loading reads the descriptions only: an image is
/// decoded when it is first asked for, and from then on shared by all who ask.
class DPanelZipResource : public DPanelResource {
public:
    /// Throws a DException that names the file if it is missing or damaged.
    static std::shared_ptr<DPanelZipResource> Load(const std::string& path);
    ~DPanelZipResource() override;

    void PanelDescription(const DMessagePtr& into) override;
    void LoadBackdrop(DBitmap& into, int number) override;
    void LoadImage(const std::string& name, DBitmap& into) override;
    int ControlCount() override;

    /// These three throw a DException for a control or a frame that is out of range.
    void ControlDescription(int index, const DMessagePtr& into) override;
    int FrameCount(int index, ImageKind kind) override;
    void LoadFrame(int index, ImageKind kind, int frame, DBitmap& into) override;

    void ReleaseFrames(int index, ImageKind kind) override;

private:
    struct Entry;

    explicit DPanelZipResource(const std::string& path);

    void ReadRoot();
    void AddBackdrops(Entry& entry);
    DMessagePtr ReadDescription(const Entry& entry) const;
    std::vector<Entry>& FrameEntries(int index, ImageKind kind);
    void ShareImage(Entry& entry, DBitmap& into);
    [[noreturn]] void Fail(const std::string& problem) const;

    std::string mPath;
    std::shared_ptr<DZipArchive> mArchive;
    std::unique_ptr<Entry> mRoot;
    DMessagePtr mPanelDescription;
    std::vector<DMessagePtr> mControlDescriptions;
    std::vector<Entry*> mControlFolders;
    std::vector<Entry*> mBackdrops;
};

} // namespace marrowfen
