/*
 * Keeps the one factory, the cache of skin archives and the helpers that the panel builders share.
 * A builder names an archive, MakePanel asks Resource for it, and the first request reads it from
 * the resource folder while later ones get the same object. The wallpaper is loaded on demand in
 * the same way, but from a file of its own.
 */
#include "screens/factory/DPivanePanelFactory.h"

#include "controls/DPanelZipResource.h"
#include "controls/selectors/DSelectorPanelView.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "screens/ScreensMessages.h"
#include "screens/collaboration/DLinkView.h"
#include "screens/factory/PanelBindings.h"

namespace marrowfen {

namespace {

constexpr DRect kLinkViewFrame{0, 0, 80, 400};

// Never deleted: its images would otherwise be freed after the graphics library has gone.
DPivanePanelFactory* gInstance = nullptr;

} // namespace

DPivanePanelFactory* DPivanePanelFactory::CreateInstance(const std::string& resourceFolder)
{
    if (!gInstance)
        gInstance = new DPivanePanelFactory(resourceFolder);
    return gInstance;
}

DPivanePanelFactory* DPivanePanelFactory::Instance()
{
    return gInstance;
}

// The first layer panel is built as the first take begins, which is no time to read an archive or find it missing.
DPivanePanelFactory::DPivanePanelFactory(std::string resourceFolder) : mResourceFolder(std::move(resourceFolder))
{
    Resource(kRiffLayerArchive);
}

const DPanelResourcePtr& DPivanePanelFactory::Resource(const std::string& archive)
{
    // Indexing adds an empty entry for a new archive. If loading then throws, the entry stays
    // empty and the next request tries again. References to entries of a std::map outlive later
    // insertions, so a caller may hold one while another archive is read.
    DPanelResourcePtr& resource = mResources[archive];
    if (!resource)
        resource = DPanelZipResource::Load(mResourceFolder + archive);
    return resource;
}

std::unique_ptr<DPanelView> DPivanePanelFactory::MakePanel(const std::string& name, const std::string& archive)
{
    return std::make_unique<DPanelView>(name, Resource(archive));
}

std::unique_ptr<DSelectorPanelView> DPivanePanelFactory::MakeSelectorBar(const std::string& name,
                                                                         const std::string& selectionPath)
{
    return std::make_unique<DSelectorPanelView>(name, Resource("selector_bar.zip"), Resource("selector_button.zip"),
                                                selectionPath);
}

void DPivanePanelFactory::SetPanelLabelFont(DPanelView& panel, int alignment)
{
    panel.SetLabelFont(alignment, true, bindings::kPanelFont, LabelFontSize(), bindings::kLabelColor);
}

std::unique_ptr<DLinkView> DPivanePanelFactory::CreateJamlaceLinkView()
{
    auto view = std::make_unique<DLinkView>(kJamlaceTab, kLinkViewFrame);
    view->SetTransparent(true);
    return view;
}

const DBitmap& DPivanePanelFactory::RiffRecorderWallpaper()
{
    const std::string path = GetResourcesFolder() + "riff_recorder_wallpaper.png";
    // While the picture is missing the bitmap stays invalid, so each call looks for the file
    // again. Once loaded, it is not read a second time.
    if (!mWallpaper.IsValid() && DPath::Exists(path))
        mWallpaper.Load(path);
    return mWallpaper;
}

} // namespace marrowfen
