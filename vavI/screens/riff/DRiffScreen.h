#pragma once

#include "controls/DPanelControl.h"
#include "foundation/DAliasNode.h"
#include "foundation/parameters/DControlStringNode.h"
#include "windowing/graphics/DBitmap.h"

#include <map>
#include <optional>

namespace marrowfen {

class DLinkView;
class DPanelView;
class DRiffBay;
class DRiffView;

/// The large area of the riff recorder. It shows the view that its node "SelectedView" names: the current riff's
/// layers, its backing instruments, its effects, Jamlace or the help. It keeps one layers view for each riff of the
/// song.
///
/// Its node "scrollalias" stands for the scroller of whatever is shown, for the recorder's scroll knob to drive.
class DRiffScreen : public DPanelControl {
public:
    DRiffScreen(const std::string& name, DPanelResourcePtr resource, int index);
    ~DRiffScreen() override;

    /// Also the parent's flag: a panel that lies over both must be redrawn with them.
    void SetTransparent(bool transparent);

    /// Both may be null.
    DView* ShownView() const { return mShownView; }
    DRiffView* CurrentLayersView() const { return mCurrentLayersView; }

    void Handle(const DMessagePtr& message) override;
    void HandleCommand(const std::string& command, const DMessagePtr& message) override;
    void TargetValueChanged(const DMessagePtr& notice) override;
    void AttachedToWindow() override;
    void Draw(const DRect& update) override;
    void DrawOverChildren(const DRect& update) override;
    void MouseWheel(DPoint point, int buttons, int delta) override;
    void Resized() override;
    void UpdateScrollers() override;

private:
    struct Notice;

    void BuildBackupsView();
    void BuildRiffEffectView();
    void BuildLinkView();
    void BuildHelpPanel();
    DRect EditorFrame() const;
    void ObserveApplication();

    void ShowTab(const std::string& tab);
    void ShowView(DView& view);
    void FitContent();
    DView* ScrollTarget();
    void UpdateScrollAlias();
    void SetScroller(float position, float size);
    void DrawNotice(const Notice& notice);

    void RiffAdded(DRiffBay& riff);
    void CurrentRiffChanged(DRiffBay* riff);
    void RiffRemoved(const DMessage& message);

    void FollowAboutSwitch(const DMessage& notice);
    void OpenHelpInBrowser() const;
    void ShowHelpIndex();
    void ShowHelpPage(int page);

    DAliasNode mScrollAlias{"scrollalias"};
    DControlStringNode mSelection;
    DNodeRef mAboutNode;

    // These are child views.
    std::map<const DNode*, DRiffView*> mLayersViews; // By riff, which may be gone when its removal is announced.
    DRiffView* mCurrentLayersView = nullptr;
    DView* mShownView = nullptr;
    DView* mBackupsView = nullptr;
    DLinkView* mLinkView = nullptr;
    DPanelView* mHelpPanel = nullptr;

    // Why the current riff's backing cannot be changed.
    bool mIsSongLayers = false;
    std::optional<std::string> mOtherCreator;

    DBitmap mWallpaper;
    DRect mWallpaperRect;
};

} // namespace marrowfen
