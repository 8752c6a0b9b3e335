// What the riff, the panels and the collaboration bridge tell the view, and the user's commands.

#include "screens/riff/DRiffView.h"

#include "collaboration/CollaborationMessages.h"
#include "controls/selectors/DSelectorPanelView.h"
#include "controls/selectors/DSelectorView.h"
#include "foundation/UserAccount.h"
#include "riffs/DCollaboration.h"
#include "riffs/DRiffBay.h"
#include "riffs/layers/DRiffLayerBay.h"
#include "screens/ScreensMessages.h"
#include "screens/riff/DRiffLayerPanelView.h"
#include "windowing/DWindow.h"
#include "windowing/dialogs/DMessageDialog.h"

#include <utility>

namespace marrowfen {

namespace {

// Counted in bytes: an empty text or "a" is dropped by ShowLayerMessage, while "ok" is shown.
constexpr size_t kShortestMessage = 2;

bool IsConnected()
{
    return DCollaboration::Current()->IsConnected();
}

// False while offline, whoever the creator is, so LayerAdded then treats a new layer as the user's
// own.
bool IsAnotherMusicians(DRiffLayerBay& layer)
{
    return IsConnected() && layer.GetCreator() != DCollaboration::Current()->SignedInUserName();
}

} // namespace

// What is not listed here goes on to DView.
void DRiffView::Handle(const DMessagePtr& message)
{
    switch (message->What()) {
    case kMsgLayerAdded:
    case kMsgLayerRecorded:
    case kMsgLayerDeleted:
    case kMsgLayerRemoved:
        return HandleLayerNotice(*message);
    case kMsgLayerMessage:
        return ShowLayerMessage(*message);
    case kMsgLayerEffectsSwitched:
        return EffectsSwitched(*message);
    case kMsgLayerPanelChanged:
        // The panel's height may differ now, so the stack is laid out anew. Without a current
        // panel, Reveal keeps the scroll position.
        return Reveal(mCurrentPanel);
    case kMsgRiffEcho:
        // RiffCaughtUp must follow this view's own doubt. The echo goes to all observers of the
        // riff, so the view looks for itself in the target that DoubtTable put in.
        if (message->GetNode(kKeyTarget) == this)
            RiffCaughtUp();
        return;
    default:
        DView::Handle(message);
    }
}

// Sorts a notice into one of three paths: postponed until the view can no longer wait, pending
// until the sync ends, or carried out now. Both lists hold layer numbers, and a number that is
// listed twice does no harm, since AddLayerView returns the panel that is already there.
void DRiffView::HandleLayerNotice(const DMessage& notice)
{
    auto* layer = notice.GetNode<DRiffLayerBay>(kKeyRiffLayer);
    if (!layer || !Riff() || notice.GetNode(kKeyRiff) != Riff())
        return;
    // A connection that broke off never announces the end.
    if (mSyncing && !IsConnected())
        FinishSync();
    if (MayPostpone(notice, *layer)) {
        mPostponedLayers.push_back(layer->GetNumber());
        // A list that is not empty keeps the timer running, and the ticks try BuildDuePanels.
        return UpdateTimer();
    }
    // What follows may renumber the table from mOrder, which would leave out the layers still
    // waiting.
    BuildPostponedPanels();

    // Removal comes before the test for a sync, because RemoveLayerView also takes the number out
    // of the pending list. The delete-all key counts for a deleted layer alone; after a removed
    // one the table is renumbered.
    if (notice.What() == kMsgLayerDeleted || notice.What() == kMsgLayerRemoved)
        RemoveLayerView(layer, notice.What() == kMsgLayerDeleted && notice.Has(kKeyDeleteAll));
    else if (mSyncing && !PanelOf(layer))
        mPendingLayers.push_back(layer->GetNumber());
    else if (notice.What() == kMsgLayerAdded)
        LayerAdded(*layer);
    else
        LayerRecorded(*layer, notice.Has(kKeyLoading));
}

// Only a layer read from a file waits: anything else may reorder the stack, which needs every panel.
bool DRiffView::MayPostpone(const DMessage& notice, const DRiffLayerBay& layer) const
{
    return notice.What() == kMsgLayerRecorded && notice.Has(kKeyLoading) && !mSyncing && !PanelOf(&layer) && CanWait();
}

bool DRiffView::CanWait() const
{
    // A visible view without a window cannot wait.
    return !IsVisible() || (Window() && Window()->IsBusy());
}

void DRiffView::BuildDuePanels()
{
    if (!mPostponedLayers.empty() && !CanWait())
        BuildPostponedPanels();
}

void DRiffView::BuildPostponedPanels()
{
    if (mPostponedLayers.empty())
        return;
    // The list is emptied before the loop, since ReorderLayers does nothing while it has entries.
    // A number for which the riff no longer has a layer is skipped.
    for (const int number : std::exchange(mPostponedLayers, {}))
        if (DRiffLayerBay* layer = Riff() ? Riff()->GetLayer(number) : nullptr)
            LayerRecorded(*layer, true);
    UpdateTimer();
    ReorderLayers();
}

// The "recording" message stays on the panel until LayerRecorded or RemoveLayerView hides it, or
// another text replaces it.
void DRiffView::LayerAdded(DRiffLayerBay& layer)
{
    DRiffLayerPanelView* panel = AddLayerView(&layer, false);
    if (!IsAnotherMusicians(layer))
        panel->ShowMessage("recording", true);
}

void DRiffView::LayerRecorded(DRiffLayerBay& layer, bool loading)
{
    DRiffLayerPanelView* panel = AddLayerView(&layer, loading);
    if (!loading)
        SendMessageTo(kPathApp, MakeMessage(kMsgPopStatus));
    if (panel->HideMessage())
        CoupleTabBar(*panel);
}

void DRiffView::ShowLayerMessage(const DMessage& notice)
{
    const auto* layer = notice.GetNode<DRiffLayerBay>(kKeyRiffLayer);
    BuildPostponedPanels();
    // PanelOf gives null for a null layer, so the test of the panel below also covers the use of
    // the layer.
    DRiffLayerPanelView* panel = PanelOf(layer);
    const std::string text = notice.StringOr(kKeyLayerText);
    if (!panel || text.size() < kShortestMessage)
        return;
    if (const auto* riff = layer->FindAncestor<DRiffBay>())
        SendMessageTo(kPathApp, MakeMessage(kMsgPushStatus, {{kKeyStatus, riff->GetTitle() + ": " + text}}));
    panel->ShowMessage(text, false);
}

// The effect editor.

void DRiffView::EffectsSwitched(const DMessage& notice)
{
    auto* layer = notice.GetNode<DRiffLayerBay>(kKeyLayer);
    BuildPostponedPanels();
    if (!PanelOf(layer))
        return;
    auto* previous = mEffectsLayer.Get<DRiffLayerBay>();
    const bool opens = notice.StringOr(kKeyEffectsState, kSwitchOff) == kSwitchOn;
    if (layer == previous && !opens) {
        CloseEffectEditor();
    } else if (layer != previous && opens) {
        if (previous)
            previous->SetEffectEditing(false);
        else
            mEffectEditor->Show();
        mEffectsLayer = layer;
        mEffectEditor->Retarget(layer);
    }
    // The layer that has just lost the editor reports too, and must not scroll it out of sight.
    Reveal(PanelOf(mEffectsLayer ? mEffectsLayer.Get<DRiffLayerBay>() : layer));
}

void DRiffView::CloseEffectEditor()
{
    // From here HeightOf no longer adds the editor's height, so the caller must lay the stack out
    // again, as EffectsSwitched and RemoveLayerView do.
    mEffectsLayer = {};
    mEffectEditor->Retarget(nullptr);
    mEffectEditor->Hide();
}

// The editor itself stays bound as it is: it may be open for another layer.
void DRiffView::CoupleTabBar(DRiffLayerPanelView& panel)
{
    DSelectorPanelView* tabs = panel.EffectSelector();
    if (!tabs)
        return;
    tabs->SetActive(panel.IsEffectsOpen());
    // The tabs use the editor's selection node, but their target is the panel's own layer.
    tabs->SetSelectionPath(mEffectEditor->SelectionNode().Path());
    tabs->SetTarget(panel.Layer());
}

// The table and the bridge.

void DRiffView::TargetValueChanged(const DMessagePtr& notice)
{
    const DNode* bridge = DCollaboration::SyncTarget();
    // A notice with a sync step is not searched for the table as well: during a sync ReorderLayers
    // would return at once, and FinishSync calls it at the end.
    if (const auto step = bridge && IsConnected() ? notice->FindString(bridge->Path()) : std::nullopt) {
        if (*step == kSyncBegan)
            mSyncing = true;
        else if (*step == kSyncEnded)
            FinishSync();
    } else if (Riff() && notice->Has(Riff()->Path() + "." + kLayerIndexesName)) {
        ReorderLayers();
    }
}

void DRiffView::FinishSync()
{
    // mSyncing stays true through the loop, which keeps ReorderLayers out until the pending layers
    // have their panels.
    for (const int number : std::exchange(mPendingLayers, {})) {
        DRiffLayerBay* layer = Riff() ? Riff()->GetLayer(number) : nullptr;
        if (!layer)
            continue;
        if (layer->GetIconNode()->Equals(kUnknownUser))
            layer->SetUserIcon(layer->GetOriginalCreator());
        // Added as if loading, so that a layer without a position does not make the view overwrite
        // the riff's table. AddLayerView then leaves the icon alone too, hence the step above.
        CoupleTabBar(*AddLayerView(layer, true));
    }
    mSyncing = false;
    ReorderLayers();
}

// Commands.

void DRiffView::HandleCommand(const std::string& command, const DMessagePtr& message)
{
    // A hidden view ignores commands, so they act on the riff in sight.
    if (!IsVisible() || !Riff())
        return;
    if (command == kCmdDeleteAllLayers && Window())
        ConfirmDeleteAll(message);
    else if (command == kCmdUnsoloAll)
        SendMessage(Riff(), message);
}

void DRiffView::ConfirmDeleteAll(const DMessagePtr& command)
{
    const std::string question =
        IsConnected() ? "This action cannot be reverted. This is not undoable.\nDo you really want to DELETE ALL "
                        "UNLOCKED layers you own?"
                      : "This action cannot be reverted. This is not undoable.\nDo you really want to DELETE ALL "
                        "UNLOCKED layers?";
    // The target is set on a copy, which leaves the received command as it was.
    const auto confirmed = std::make_shared<DMessage>(*command);
    // Turns null if the view is destroyed while the dialog blocks. It must be tested before
    // Riff(), which reads a member.
    const DNodeRef self(this);
    DMessageDialog dialog(DMessageType::YesNo, "Confirm Delete All", question);
    dialog.ShowBlocking(Window());
    // The riff may have been removed meanwhile, and this view with it.
    if (dialog.Result() != DDialogResult::Yes || !self || !Riff())
        return;
    confirmed->SetNode(kKeyTarget, Riff());
    SendMessageTo(kPathApp, confirmed);
}

} // namespace marrowfen
