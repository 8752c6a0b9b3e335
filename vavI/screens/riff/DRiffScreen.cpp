/*
 * Shows one of several child views at a time and ties the scroll knob and wheel to whatever can
 * scroll. AttachedToWindow builds the fixed views hidden; messages about the song's riffs then
 * add, switch and remove layers views. ShowTab and CurrentRiffChanged both go through ShowView,
 * which swaps the views and fits the content. The target of mScrollAlias also records who scrolls,
 * so UpdateScrollAlias has to run after the shown view changes.
 */
#include "screens/riff/DRiffScreen.h"

#include "controls/selectors/DBackupSelectorView.h"
#include "controls/selectors/DSelectorPanelView.h"
#include "foundation/parameters/DControlScrollNode.h"
#include "riffs/DCollaboration.h"
#include "riffs/DRiffBay.h"
#include "screens/ScreensMessages.h"
#include "screens/collaboration/DLinkView.h"
#include "screens/factory/DPivanePanelFactory.h"
#include "screens/riff/DLayerEffectEditor.h"
#include "screens/riff/DRiffView.h"
#include "windowing/graphics/DGraphicsContext.h"

#include <algorithm>

namespace marrowfen {

namespace {

constexpr DColor kBackgroundColor{233, 230, 230, 255};
constexpr float kEmptyEditorHeight = 12;
constexpr float kWheelPerUnit = 30;
constexpr float kSmallestScroller = 0.01f;
// The chat stays at its newest line.
constexpr char kChatList[] = "chatitems";

constexpr DColor kVeilColor{0, 0, 0, 80};
constexpr DColor kNoticeBoxColor{0, 0, 0, 170};
constexpr DColor kNoticeTextColor{255, 255, 0, 255};
constexpr float kNoticeTop = 16;
constexpr float kNoticeHeight = 10;
constexpr float kNoticeCornerRadius = 1;
constexpr float kNoticeTextSize = 1.9f;
constexpr float kNoticeLineHeight = 4;
constexpr DPoint kNoticeTextOffset{2, -0.3f};

DPivanePanelFactory& Factory()
{
    return *DPivanePanelFactory::Instance();
}

} // namespace

struct DRiffScreen::Notice {
    std::string lines[2];
    float left;
    float width;
};

DRiffScreen::DRiffScreen(const std::string& name, DPanelResourcePtr resource, int index)
    : DPanelControl(name, std::move(resource), index), mSelection("SelectedView", kLayersTab)
{
    mScrollAlias.SetTarget(VerticalScroller());
    AddChild(mScrollAlias);
    AddChild(mSelection);
    mSelection.AddObserver(this);
    Background().drawn = true;
    Background().color = kBackgroundColor;
    Font().SetSize(kNoticeTextSize);
}

DRiffScreen::~DRiffScreen() = default;

void DRiffScreen::SetTransparent(bool transparent)
{
    DView::SetTransparent(transparent);
    if (ParentView())
        ParentView()->SetTransparent(transparent);
}

// Building

void DRiffScreen::AttachedToWindow()
{
    DPanelControl::AttachedToWindow();
    // The views come before the choices, because ShowTab finds a view by its tab's name.
    // ObserveApplication comes last: a switch that is already on selects the help tab at once.
    BuildBackupsView();
    BuildRiffEffectView();
    BuildLinkView();
    BuildHelpPanel();
    mSelection.SetChoices({kLayersTab, kBackupsTab, kEffectsTab, kJamlaceTab, kHelpTab});

    SetScrollable(false, true);
    SetMouseCapture(true);
    mWallpaper.Reference(Factory().RiffRecorderWallpaper());
    // Fixed here, this is the least size of the content in FitContent and the area that Draw
    // fills.
    mWallpaperRect = Bounds();
    mScrollAlias.SetTarget(VerticalScroller());
    ObserveApplication();
}

DRect DRiffScreen::EditorFrame() const
{
    return {0, 0, Frame().width, kEmptyEditorHeight};
}

// Leaves the bar's height free at the top, then places the presets at the left, the selectable
// panels beside them at one shared position, and the effects below. With a bar 5 high, a drummer
// panel 50 and effects 20, these rows start at 5 and 55, and the view is 75 high.
void DRiffScreen::BuildBackupsView()
{
    auto unplaced = std::make_unique<DBackupSelectorView>(kBackupsTab, EditorFrame());
    const DView* drummer = unplaced->AddSelectableView(Factory().CreateDrummerPanel());
    unplaced->AddSelectableView(Factory().CreateMetronomePanel());
    unplaced->AddSelectableView(Factory().CreateReWirePanel());
    unplaced->AddSelectableView(Factory().CreateRexPlayerPanel());
    DView* bar = unplaced->SetSelectorBar(Factory().CreateBackupSelector());
    DView* presets = unplaced->SetContentView(Factory().CreateBackupPresetPanel());

    // The panels learn their sizes here.
    DBackupSelectorView* backups = AddView(std::move(unplaced));
    mBackupsView = backups;
    const float top = bar->Frame().height;
    const float bottom = top + drummer->Frame().height;
    bar->SetPosition(DPivanePanelFactory::kTabBarPosition);
    presets->SetPosition({0, top});
    for (DView* panel : backups->SelectableViews())
        panel->SetPosition({presets->Frame().width, top});

    DSelectorView* effects = backups->SetEffectSelector(std::make_unique<DSelectorView>(kEffectsTab, EditorFrame()));
    Factory().CreateEffectView(*effects, true, false);
    effects->SetPosition({0, bottom});
    backups->SetSize(Frame().width, bottom + effects->Frame().height);
    backups->Select(0);
    // ShowView balances this with one Show. Hiding is counted, so a second Hide would keep the tab
    // invisible.
    backups->Hide();
}

void DRiffScreen::BuildRiffEffectView()
{
    DSelectorView* editor = AddView(std::make_unique<DCurrentRiffSelectorView>(kEffectsTab, EditorFrame(), "rifffx"));
    Factory().CreateEffectView(*editor, true, false);
    editor->Hide();
}

void DRiffScreen::BuildLinkView()
{
    auto view = Factory().CreateJamlaceLinkView();
    view->SetScrollAlias(&mScrollAlias);
    mLinkView = AddView(std::move(view));
    mLinkView->SetSize(Frame().width, Frame().height);
    mLinkView->Hide();
}

void DRiffScreen::ObserveApplication()
{
    if (DNode* switcher = FindNode(kPathSwitcher))
        switcher->AddObserver(this);

    if (DNode* about = FindNode(kPathAbout)) {
        // FollowAboutSwitch reads mAboutNode, so it is set first. Reading the state here spares a
        // switch that is already on from waiting for a change.
        mAboutNode = about;
        about->AddObserver(this);
        const DMessagePtr state = MakeMessage(kMsgReadState);
        about->WriteState(state);
        FollowAboutSwitch(*state);
    }
}

// Tabs and scrolling

void DRiffScreen::TargetValueChanged(const DMessagePtr& notice)
{
    if (const auto tab = notice->FindString(mSelection.Path()))
        ShowTab(*tab);
    FollowAboutSwitch(*notice);
}

// The layers tab may have no view yet. Then the old view stays, and CurrentRiffChanged shows the
// layers once a riff becomes current, because the selection still names that tab.
void DRiffScreen::ShowTab(const std::string& tab)
{
    if (DView* view = tab == kLayersTab ? mCurrentLayersView : dynamic_cast<DView*>(FindChild(tab)))
        ShowView(*view);

    if (DView* scrolled = ScrollTarget(); scrolled && scrolled->Name() != kChatList)
        scrolled->SetScrollPosition(0, 0);
    UpdateScrollers();
    UpdateScrollAlias();
    Invalidate();
}

// Keeps one view shown. Since showing is counted, the early return matters: a view shown twice
// would need two hides.
void DRiffScreen::ShowView(DView& view)
{
    if (&view == mShownView)
        return;
    if (mShownView)
        mShownView->Hide();
    mShownView = &view;
    view.Show();
    FitContent();
}

// The layers view sizes itself. Another view lends the screen its bounds, but no less than the
// wallpaper's height: with a wallpaper 60 high, a view of 40 gives 60 and one of 82 gives 82.
void DRiffScreen::FitContent()
{
    if (!mShownView)
        return;
    if (mShownView == mCurrentLayersView) {
        mCurrentLayersView->BuildDuePanels();
        mCurrentLayersView->ResizeLayersView(DRiffView::kKeepScrollPosition);
    } else
        SetBounds(mShownView->Bounds().height < mWallpaperRect.height ? mWallpaperRect : mShownView->Bounds());
}

void DRiffScreen::Resized()
{
    FitContent();
    UpdateScrollers();
}

// Gives the screen itself while the alias points at its own scroller, the current list while
// Jamlace is shown, and otherwise null, which callers have to allow for.
DView* DRiffScreen::ScrollTarget()
{
    if (mScrollAlias.GetTarget() == VerticalScroller())
        return this;
    return mLinkView && mShownView == mLinkView ? mLinkView->CurrentListView() : nullptr;
}

// Only the layers and Jamlace's lists scroll. On the other tabs the scroll knob stands for nothing.
void DRiffScreen::UpdateScrollAlias()
{
    if (!mShownView)
        return;
    if (mShownView == mLinkView) {
        SetScroller(0, 1);
        mLinkView->SetScrollAlias(&mScrollAlias);
    } else if (mShownView == mCurrentLayersView) {
        // The alias goes first: UpdateScrollers does nothing unless ScrollTarget returns the
        // screen, and that depends on the alias.
        mScrollAlias.SetTarget(VerticalScroller());
        UpdateScrollers();
    } else {
        SetScroller(0, 1);
        mScrollAlias.SetTarget(nullptr);
    }
}

// The knob's size tells how many more layers the riff has room for: it is smallest when the riff is full.
void DRiffScreen::UpdateScrollers()
{
    // A list of Jamlace's keeps its own scroller.
    if (!mCurrentLayersView || ScrollTarget() != this)
        return;

    // With a frame 60 high, content of 90 and a greatest height of 360, range is 30 and fullRange
    // 300, so the size is 1 - 30 / 300 = 0.9. Scrolled to y 15, the position is 0.5. At the full
    // 360 the size would be 0 and is raised to 0.01.
    const float range = Bounds().height - Frame().height;
    if (range > 0) {
        // Taking at least range keeps the quotient below at 1 or less, even for content taller
        // than MaxHeight.
        const float fullRange = std::max(mCurrentLayersView->MaxHeight() - Frame().height, range);
        SetScroller(Bounds().y / range, std::max(1 - range / fullRange, kSmallestScroller));
    } else {
        SetScroller(0, 1);
    }
    Invalidate();
}

void DRiffScreen::SetScroller(float position, float size)
{
    VerticalScroller()->SetPosition(position);
    VerticalScroller()->SetSize(size);
}

// A positive delta moves towards the top: 60 takes 2 units off y.
void DRiffScreen::MouseWheel(DPoint, int, int delta)
{
    DView* scrolled = ScrollTarget();
    if (!scrolled)
        return;
    scrolled->SetScrollPosition(scrolled->Bounds().x, scrolled->Bounds().y - static_cast<float>(delta) / kWheelPerUnit);
    Invalidate();
}

// Drawing

void DRiffScreen::Draw(const DRect&)
{
    if (!mWallpaper.IsValid() || Bounds().height > mWallpaperRect.height)
        return;
    const DRect whole{0, 0, static_cast<float>(mWallpaper.Width()), static_cast<float>(mWallpaper.Height())};
    GraphicsContext()->DrawBitmapRect(mWallpaper, whole, ToWindow(mWallpaperRect));
}

// The notice lies over the backing panels. SongLayers is tested first, so its text wins when
// another user created that riff as well.
void DRiffScreen::DrawOverChildren(const DRect& update)
{
    if (mShownView == mBackupsView && mIsSongLayers) {
        DrawNotice({.lines = {"There is no Drummer in the SongLayers Riff.",
                              "Select a different Riff above to change the Drummer."},
                    .left = 14,
                    .width = 48.5f});
    } else if (mShownView == mBackupsView && mOtherCreator) {
        DrawNotice({.lines = {"This Riff was created by " + *mOtherCreator + ".",
                              "Only the creator can set the Drummer or delete a Riff or Layers."},
                    .left = 10,
                    .width = 58});
    }
    DPanelControl::DrawOverChildren(update);
}

void DRiffScreen::DrawNotice(const Notice& notice)
{
    DGraphicsContext& context = *GraphicsContext();
    const auto inColor = [this](DColor color) {
        DGraphicsState state = DrawingState();
        state.fillColor = state.strokeColor = color;
        return state;
    };
    const DRect box = ToWindow({notice.left, kNoticeTop, notice.width, kNoticeHeight});

    const DScopedState veil(context, inColor(kVeilColor));
    context.FillRect(ToWindow(Bounds()));

    const DScopedState plate(context, inColor(kNoticeBoxColor));
    context.BeginPath();
    context.AddRoundedRect(box, kNoticeCornerRadius);
    context.FillPath();

    const DScopedState text(context, inColor(kNoticeTextColor));
    DRect line = DRect{box.x, box.y, box.width, kNoticeLineHeight}.Offset(kNoticeTextOffset);
    for (const std::string& words : notice.lines) {
        context.DrawString(words, line, Font());
        line.y += kNoticeLineHeight;
    }
}

// The song's riffs

void DRiffScreen::Handle(const DMessagePtr& message)
{
    switch (message->What()) {
    case kMsgRiffAdded:
        if (auto* riff = message->GetNode<DRiffBay>(kKeyRiff))
            RiffAdded(*riff);
        break;
    case kMsgCurrentRiff:
        // A message without the key is ignored, while one that carries the key with a null riff
        // means that no riff is current.
        if (message->Has(kKeyRiff))
            CurrentRiffChanged(message->GetNode<DRiffBay>(kKeyRiff));
        break;
    case kMsgRiffRemoved:
        RiffRemoved(*message);
        break;
    default:
        DPanelControl::Handle(message);
    }
}

void DRiffScreen::RiffAdded(DRiffBay& riff)
{
    if (mLayersViews.contains(&riff))
        return;

    // The layers view takes the editor's pointer in its constructor and becomes its parent
    // afterwards. Until then this local pointer keeps the editor alive.
    auto unplaced = std::make_unique<DLayerEffectEditor>(EditorFrame());
    DRiffView* layers =
        AddView(std::make_unique<DRiffView>(DRect{0, 0, Frame().width, Frame().height}, &riff, unplaced.get()));
    DSelectorView* editor = layers->AddView(std::move(unplaced));
    layers->Hide();
    editor->Hide();

    mLayersViews[&riff] = layers;
    layers->SetTarget(&riff);
    if (DNode* bridge = DCollaboration::SyncTarget())
        bridge->AddObserver(layers);
}

// A riff without a layers view, null included, updates the notice but leaves mCurrentLayersView
// alone, so RiffAdded has to come first.
void DRiffScreen::CurrentRiffChanged(DRiffBay* riff)
{
    const auto collaboration = DCollaboration::Current();
    mIsSongLayers = riff && riff->IsSongLayersRiff();
    mOtherCreator.reset();
    if (riff && collaboration->IsConnected() && riff->GetCreator() != collaboration->SignedInUserName())
        mOtherCreator = riff->GetCreator();

    if (const auto entry = mLayersViews.find(riff); entry != mLayersViews.end()) {
        // Worked out before mCurrentLayersView changes, because the old view would no longer
        // compare equal afterwards. A null mShownView counts too, so a riff appears when nothing
        // else is shown.
        const bool showingLayers = mShownView == mCurrentLayersView || !mShownView;
        mCurrentLayersView = entry->second;
        if (showingLayers || mSelection.Equals(kLayersTab))
            ShowView(*mCurrentLayersView);
    }
    UpdateScrollAlias();
    Invalidate();
}

void DRiffScreen::RiffRemoved(const DMessage& message)
{
    const DNodeRef* riff = message.FindObject<DNodeRef>(kKeyRiff);
    if (!riff)
        return;
    if (message.StringOr(kKeyRiffName) == kSongLayersRiffName)
        mIsSongLayers = false;

    // The address is a key and is not dereferenced. Extracting the entry makes a repeated
    // announcement end at the check below.
    const auto entry = mLayersViews.extract(riff->Address());
    if (!entry)
        return;
    DRiffView* layers = entry.mapped();
    // Both pointers are cleared before the view goes, so that a later ShowView or FitContent does
    // not touch it.
    if (layers == mCurrentLayersView)
        mCurrentLayersView = nullptr;
    if (layers == mShownView)
        mShownView = nullptr;
    layers->Hide();
    RemoveView(layers)->Detach();

    // With the last layers view gone, nothing else would undo the height it gave the screen.
    if (mLayersViews.empty())
        SetBounds({0, 0, Frame().width, Frame().height});
    Invalidate();
}

} // namespace marrowfen
