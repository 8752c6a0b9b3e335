#pragma once

#include "controls/DPanelResource.h"
#include "foundation/Geometry.h"
#include "windowing/graphics/DBitmap.h"

#include <map>
#include <memory>
#include <string>

namespace marrowfen {

class DLinkView;
class DPanelView;
class DRiffLayerPanelView;
class DSelectorPanelView;
class DSelectorView;
class DSongLayersPanelView;

/// Builds the panels of the main window from the skin's archives, and gives each control the path of its node. The
/// caller places a panel, adds it to its own tree and then sets its target. Main thread only.
///
/// Each archive is read once, and its panels share its images. A builder throws a DException that names the archive if
/// that is missing or damaged.
class DPivanePanelFactory {
public:
    /// The folder's path ends with "/". Once there is a factory, it is returned and keeps its own folder.
    static DPivanePanelFactory* CreateInstance(const std::string& resourceFolder);
    /// Null before CreateInstance.
    static DPivanePanelFactory* Instance();

    explicit DPivanePanelFactory(std::string resourceFolder);

    const std::string& GetResourceFolder() const { return mResourceFolder; }

    /// Where a tab bar lies in its selector.
    static constexpr DPoint kTabBarPosition{0.1f, 0};

    static constexpr float LabelFontSize() { return 1.2f; }
    /// For the labels that are added afterwards. Alignment 0 is left and 1 is centred.
    static void SetPanelLabelFont(DPanelView& panel, int alignment);

    // The main view's panels.

    std::unique_ptr<DPanelView> CreateSongView();
    std::unique_ptr<DPanelView> CreateRiffListView();
    /// Null if the skin has no riff recorder.
    std::unique_ptr<DPanelView> CreateRiffRecorderPanel();
    std::unique_ptr<DPanelView> CreateInputPanel();
    std::unique_ptr<DPanelView> CreateInputOpenPanel();

    // The riff list's.

    std::unique_ptr<DSongLayersPanelView> CreateSongLayersPanel();
    DPanelResourcePtr RiffBrickResource();

    // The riff screen's.

    std::unique_ptr<DRiffLayerPanelView> CreateRiffLayerPanel();
    std::unique_ptr<DPanelView> CreateHelpPanel();
    std::unique_ptr<DLinkView> CreateJamlaceLinkView();
    /// Empty if the picture is missing.
    const DBitmap& RiffRecorderWallpaper();

    // The backing instruments.

    std::unique_ptr<DPanelView> CreateDrummerPanel();
    std::unique_ptr<DPanelView> CreateMetronomePanel();
    std::unique_ptr<DPanelView> CreateReWirePanel();
    std::unique_ptr<DPanelView> CreateRexPlayerPanel();
    std::unique_ptr<DSelectorPanelView> CreateBackupSelector();
    std::unique_ptr<DPanelView> CreateBackupPresetPanel();

    // The effects.

    /// The name of the panel that a new editor shows.
    static constexpr char kFirstEffectPanel[] = "wah";

    /// Fills an empty selector with the seven effect panels and the preset panel, and sizes it to hold them. It must
    /// be in a window, since a panel has no size until then.
    void CreateEffectView(DSelectorView& editor, bool withBar, bool withPluginTab);
    std::unique_ptr<DSelectorPanelView> CreateEffectSelector(bool withPluginTab);
    std::unique_ptr<DPanelView> CreateEffectPresetPanel();
    std::unique_ptr<DPanelView> CreateWahPanel();
    std::unique_ptr<DPanelView> CreateOverdrivePanel();
    std::unique_ptr<DPanelView> CreateModulatorPanel();
    std::unique_ptr<DPanelView> CreateDelayPanel();
    std::unique_ptr<DPanelView> CreateReverbPanel();
    std::unique_ptr<DPanelView> CreateCompressorPanel();
    std::unique_ptr<DPanelView> CreateEqPanel();

private:
    static constexpr char kRiffLayerArchive[] = "riff_layer.zip";

    const DPanelResourcePtr& Resource(const std::string& archive);
    std::unique_ptr<DPanelView> MakePanel(const std::string& name, const std::string& archive);
    std::unique_ptr<DSelectorPanelView> MakeSelectorBar(const std::string& name, const std::string& selectionPath);

    const std::string mResourceFolder;
    std::map<std::string, DPanelResourcePtr> mResources;
    DBitmap mWallpaper;
};

} // namespace marrowfen
