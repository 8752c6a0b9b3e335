/*
 * Folds and unfolds a layer's panel, builds its info box and shows a message over it. Control runs
 * through string nodes: setting one brings a notice to TargetValueChanged, which does the visible
 * work and may set others. That keeps the states consistent, as opening the tabs closes the info
 * box and the reverse, and closing the tabs closes the editor. The two fold nodes belong to the
 * panel, but the editing node belongs to the layer, so TargetChanged moves the observer with it.
 */
#include "screens/riff/DRiffLayerPanelView.h"

#include "controls/selectors/DSelectorPanelView.h"
#include "foundation/files/DPath.h"
#include "riffs/layers/DRiffLayerBay.h"
#include "screens/ScreensMessages.h"
#include "screens/factory/DPivanePanelFactory.h"
#include "screens/riff/DBarGraphAutomationView.h"
#include "screens/riff/DWaveformView.h"
#include "windowing/graphics/DGraphicsContext.h"

#include <cmath>

namespace marrowfen {

namespace {

// These are passed as backdrop indices, so their values must match the panel's resource.
enum Backdrop { kFolded = 1, kWithEffectTabs, kWithInfoBox };

constexpr char kFace[] = "ZiduMedium";
constexpr float kTextSize = 1.4f;
constexpr DColor kBlack{0, 0, 0, 255};
constexpr DColor kWhite{255, 255, 255, 255};

constexpr float kTabsIndent = 0.015f; // Of the panel's width.
constexpr float kInfoBoxTop = 0.37f;  // Of its height.
constexpr float kInfoBoxMargin = 0.6f;
constexpr float kEnvelopeHeadroom = 0.1f;

constexpr int kMessageTime = 100;
constexpr int kMessageTimePerTick = 3;
constexpr DRect kMessageBox{6.5f, 0.5f, 25, 8};
constexpr DPoint kMessageTextOrigin{7.5f, 0.5f};

// Pictures and one-pixel lines blur anywhere else.
DRect OnWholePixels(const DRect& rect, const DGraphicsContext& context)
{
    // Rounds edges, not sizes, so rectangles that share an edge still meet: device edges 10.4 and
    // 20.6 become 10 and 21.
    const DRect device = context.ToDeviceRect(rect);
    return context.FromDeviceRect(DRect::FromEdges(std::round(device.x), std::round(device.y),
                                                   std::round(device.Right()), std::round(device.Bottom())));
}

} // namespace

DRiffLayerPanelView::DRiffLayerPanelView(DPanelResourcePtr resource) : DPanelView("rifflayerpanel", std::move(resource))
{
    for (DNode* node : {&mSelected, &mEffectsShown, &mInfoShown})
        AddChild(node);
    mEffectsShown.AddObserver(this);
    mInfoShown.AddObserver(this);
    SetLabelFont(0, false, kFace, kTextSize, kBlack);
    Font().SetFace(kFace);
    Font().SetSize(kTextSize);
}

DRiffLayerPanelView::~DRiffLayerPanelView() = default;

DRiffLayerBay* DRiffLayerPanelView::Layer() const
{
    return Target<DRiffLayerBay>();
}

bool DRiffLayerPanelView::IsEffectsOpen() const
{
    // Asks about the editor, not the tabs; false without a target.
    const DControlStringNode* editing = EffectEditNode();
    return editing && editing->Equals(kSwitchOn);
}

void DRiffLayerPanelView::SetSelected(bool current)
{
    mSelected.SetValue(current ? kSwitchOff : kSwitchOn);
}

void DRiffLayerPanelView::AttachedToWindow()
{
    DPanelView::AttachedToWindow();
    AdoptEffectSelector();
}

void DRiffLayerPanelView::AdoptEffectSelector()
{
    mEffectSelector = dynamic_cast<DSelectorPanelView*>(FindChild("effectselector"));
    if (!mEffectSelector)
        return;
    mEffectSelector->ActiveNode().AddObserver(this);
    // A target set before attaching found no tab bar to pass it on to.
    if (Target())
        mEffectSelector->SetTarget(Target());
    const DRect belowControls{kTabsIndent * Frame().width, Frame().height, 0, 0};
    mEffectSelector->SetPosition(OnWholePixels(belowControls, *GraphicsContext()).Origin());
}

void DRiffLayerPanelView::TargetChanged()
{
    StopTracking();
    // Has to come before mEffectEdit is replaced, or the old layer would keep this panel as an
    // observer.
    if (DNode* previous = mEffectEdit.Get())
        previous->RemoveObserver(this);
    mEffectEdit = Target() ? Target()->FindChild("fxedit") : nullptr;
    // BindInfoBox uses the target unchecked, and a found child proves that there is one.
    if (DNode* editing = mEffectEdit.Get()) {
        editing->AddObserver(this);
        BindInfoBox();
    } else {
        RemoveInfoBox();
    }
    if (mEffectSelector)
        mEffectSelector->SetTarget(Target());
    DPanelView::TargetChanged();
    Invalidate();
}

void DRiffLayerPanelView::HandleCommand(const std::string& command, const DMessagePtr& message)
{
    const bool isLayerCommand = command == kCmdDeleteLayer || command == kCmdDuplicateLayer;
    if (!isLayerCommand || mMessageSticky || !Window() || !Target())
        return;
    // The target goes into a copy, so other holders of the message do not see it change.
    const auto forApplication = std::make_shared<DMessage>(*message);
    forApplication->SetNode(kKeyTarget, Target());
    SendMessageTo(kPathApp, forApplication);
}

// Unfolding.

void DRiffLayerPanelView::TargetValueChanged(const DMessagePtr& notice)
{
    if (const auto state = mEffectEdit ? notice->FindString(mEffectEdit.Get()->Path()) : std::nullopt)
        EffectEditingChanged(*state);
    if (const auto state = notice->FindString(mEffectsShown.Path()))
        ShowEffectTabs(*state == kSwitchOn);
    if (const auto state = notice->FindString(mInfoShown.Path()))
        ShowInfo(*state == kSwitchOn);
    // A click on a tab opens the editor. The bar is asked too, as the notice may be older than the editor's closing.
    if (mEffectSelector && notice->Int64Or(mEffectSelector->ActiveNode().Path(), 0) != 0 && mEffectSelector->IsActive())
        SetEffectEditing(true);
}

void DRiffLayerPanelView::SetEffectEditing(bool editing)
{
    if (DControlStringNode* node = EffectEditNode())
        node->SetValue(editing ? kSwitchOn : kSwitchOff);
}

void DRiffLayerPanelView::EffectEditingChanged(const std::string& state)
{
    if (mEffectSelector)
        mEffectSelector->SetActive(state == kSwitchOn);
    if (state == kSwitchOn) {
        // The editor may be opened while the panel is folded, so its tabs are unfolded with it.
        mInfoShown.SetValue(kSwitchOff);
        mEffectsShown.SetValue(kSwitchOn);
    }
    TellRiffView(MakeMessage(kMsgLayerEffectsSwitched, {{kKeyLayer, Target()}, {kKeyEffectsState, state}}));
}

void DRiffLayerPanelView::ShowEffectTabs(bool show)
{
    SetChildShown(mEffectSelector, show);
    if (show) {
        mInfoShown.SetValue(kSwitchOff);
        SetBackdropIndex(kWithEffectTabs);
    } else {
        SetEffectEditing(false);
        // When ShowInfo(true) switches the tabs off, "infoshow" is already on, and the info box's
        // backdrop must stay. ShowInfo makes the same check the other way round.
        if (!mInfoShown.Equals(kSwitchOn))
            SetBackdropIndex(kFolded);
    }
    TellRiffView(MakeMessage(kMsgLayerPanelChanged));
}

void DRiffLayerPanelView::ShowInfo(bool show)
{
    if (show) {
        mEffectsShown.SetValue(kSwitchOff);
        SetBackdropIndex(kWithInfoBox);
        if (!mWaveform)
            BuildInfoBox();
    } else if (!mEffectsShown.Equals(kSwitchOn)) {
        SetBackdropIndex(kFolded);
    }
    // Comes after BuildInfoBox, which creates the waveform; without a layer or a window that is
    // still null and is passed over.
    SetChildShown(mWaveform, show);
    TellRiffView(MakeMessage(kMsgLayerPanelChanged));
}

// Showing and hiding are counted, and a hidden panel has taken one off each child's count.
void DRiffLayerPanelView::SetChildShown(DView* child, bool shown)
{
    if (!child)
        return;
    // In a visible panel the counts are 1 for shown and 0 for hidden; in a hidden one they are 0
    // and -1, so that showing the panel again brings each child to the right state.
    const int wanted = (shown ? 1 : 0) - (ShowCount() < 1 ? 1 : 0);
    while (child->ShowCount() < wanted)
        child->Show();
    while (child->ShowCount() > wanted)
        child->Hide();
}

void DRiffLayerPanelView::TellRiffView(const DMessagePtr& message)
{
    SendMessage(Parent(), message);
    Invalidate();
}

void DRiffLayerPanelView::BuildInfoBox()
{
    const DRiffLayerBay* layer = Layer();
    // mWaveform stays null, so the next unfolding tries again.
    if (!layer || !Window())
        return;
    // In a panel 30 high the lower part runs from 11.1 to 30, and the box inside its margin from
    // 11.7 to 29.4 before rounding.
    const DRect lowerPart = DRect::FromEdges(0, kInfoBoxTop * Bounds().height, Bounds().width, Bounds().height);
    const DRect box = OnWholePixels(lowerPart.Inset(kInfoBoxMargin, kInfoBoxMargin), *GraphicsContext());
    auto backdrop = std::make_unique<DBitmap>();
    Resource()->LoadBackdrop(*backdrop, kWithInfoBox);

    mWaveform = AddView(std::make_unique<DWaveformView>("waveform", box, layer->GetFilePath(), layer->GetStartOffset(),
                                                        std::move(backdrop)));
    // A child of the waveform, so its frame is relative to the box, and it is shown, hidden and
    // removed with it.
    mAutomation = mWaveform->AddView(std::make_unique<DBarGraphAutomationView>(
        "Automation", DRect::FromEdges(0, kEnvelopeHeadroom, box.width, box.height)));
    mWaveform->Hide();
    BindInfoBox();
}

// Called after building the box and after a change of target, since either may come first.
void DRiffLayerPanelView::BindInfoBox()
{
    if (!mWaveform)
        return;
    DNode* envelope = Target()->FindNode("AutoGain.Automation");
    mWaveform->SetTarget(envelope);
    mAutomation->SetTarget(envelope);
}

void DRiffLayerPanelView::RemoveInfoBox()
{
    // RemoveView hands over ownership, so both views end here and both pointers must be cleared.
    if (const std::unique_ptr<DView> box = RemoveView(mWaveform))
        box->Detach();
    mWaveform = nullptr;
    mAutomation = nullptr;
}

// The message.

void DRiffLayerPanelView::ShowMessage(const std::string& text, bool sticky)
{
    SetControlsDisabled(true);
    mMessageSticky = sticky;
    if (!mMessageText.empty())
        return;
    LoadMessageIcon();
    mMessageText = text;
    mMessageCountdown = kMessageTime;
    SetTimer(!sticky);
    Invalidate();
}

bool DRiffLayerPanelView::HideMessage()
{
    SetControlsDisabled(false);
    mMessageSticky = false;
    // DrawOverChildren and ShowMessage take an empty text to mean that no message is up.
    mMessageText.clear();
    SetTimer(false);
    Invalidate();
    return Layer() != nullptr;
}

void DRiffLayerPanelView::Timer()
{
    // From 100 in steps of 3, the 33rd tick leaves 1 and the 34th hides the message.
    mMessageCountdown -= kMessageTimePerTick;
    if (mMessageCountdown <= 0)
        HideMessage();
}

void DRiffLayerPanelView::SetControlsDisabled(bool disabled)
{
    // The nodes themselves are disabled, not their controls. EffectEditNode is null without a
    // target.
    for (DControlStringNode* node : {&mEffectsShown, &mInfoShown, EffectEditNode()})
        if (node)
            node->SetDisabled(disabled);
    if (DRiffLayerBay* layer = Layer())
        layer->SetMuteSoloDisabled(disabled);
}

// Most panels come from a song file and never show a message, so the picture waits until one does.
void DRiffLayerPanelView::LoadMessageIcon()
{
    const DPivanePanelFactory* factory = DPivanePanelFactory::Instance();
    // Loaded once and kept. Without a factory or a matching file the icon stays empty, and
    // DrawMessage fills a white box instead.
    if (mMessageIcon.IsValid() || !factory)
        return;
    std::vector<std::string> pictures;
    DPath::Glob(factory->GetResourceFolder() + "riff_layer_message.zip?*.png", pictures);
    if (!pictures.empty())
        mMessageIcon.Load(pictures.front());
}

void DRiffLayerPanelView::DrawOverChildren(const DRect& update)
{
    if (!mMessageText.empty())
        DrawMessage();
    DPanelView::DrawOverChildren(update);
}

void DRiffLayerPanelView::DrawMessage()
{
    DGraphicsContext& context = *GraphicsContext();
    DGraphicsState state = DrawingState();
    state.fillColor = kWhite;
    const DScopedState forBox(context, state);
    if (mMessageIcon.IsValid())
        context.DrawBitmapAtPoint(mMessageIcon, ToWindow(kMessageBox).Origin());
    else
        context.FillRect(ToWindow(kMessageBox));

    state.fillColor = kBlack;
    const DScopedState forText(context, state);
    context.DrawString(mMessageText, ToWindow(Bounds().Inset(kMessageTextOrigin.x, kMessageTextOrigin.y)), Font(),
                       kTextFromTop);
}

} // namespace marrowfen
