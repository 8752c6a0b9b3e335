/*
 * Stacks the main window's panels and opens an effect editor over the lowest one. A change of riff
 * retargets the recorder and both input panels. A change of the monitor's effect switch arrives in
 * TargetValueChanged, which opens or closes the editor; opening shortens the riff screen and
 * remembers its height, and closing restores it. The recorder is optional, so mRiffRecorder and
 * the result of RiffScreen can be null.
 */
#include "screens/main/DPivaneMainView.h"

#include "controls/DPanelView.h"
#include "controls/selectors/DSelectorView.h"
#include "riffs/DRiffBay.h"
#include "screens/ScreensMessages.h"
#include "screens/factory/DPivanePanelFactory.h"
#include "screens/riff/DRiffScreen.h"
#include "windowing/graphics/DGraphicsContext.h"

#include <cmath>
#include <utility>

namespace marrowfen {

namespace {

// The open input panel has its own copies of these, and does not quite cover them.
constexpr const char* kControlsOfClosedInput[] = {"OutputMeterLeft", "OutputMeterRight", "Gain", "Pan"};

// As fractions of the input panel's width.
constexpr float kOpenPanelIndent = 0.185f;
constexpr DPoint kEditorOffset{0.012f, 0.058f};

// Rounds in device pixels and converts back: at ten pixels a unit, 1.26 becomes 12.6, then 13, and
// returns as 1.3.
DPoint OnWholePixel(const DGraphicsContext& context, DPoint point)
{
    const DPoint pixel = context.ToDevicePoint(point);
    return context.FromDevicePoint({std::round(pixel.x), std::round(pixel.y)});
}

// Edges count: a panel that ends at 10 touches an area that begins at 10.
bool Touch(const DRect& a, const DRect& b)
{
    return a.x <= b.Right() && b.x <= a.Right() && a.y <= b.Bottom() && b.y <= a.Bottom();
}

} // namespace

DPivaneMainView::DPivaneMainView(const DRect& frame) : DView("pivanemainview", frame) {}

// The order matters: SetSize needs the summed height, BuildInputEditor places its panel by the
// resulting frame, and Attach comes last, when the panels that CurrentRiffChanged retargets exist.
void DPivaneMainView::AttachedToWindow()
{
    if (DNode* effectSwitch = FindNode(kPathMonitorEffectEdit)) {
        mEffectSwitch = effectSwitch;
        effectSwitch->AddObserver(this);
    }

    DPivanePanelFactory& factory = *DPivanePanelFactory::Instance();
    float height = 0;
    DPanelView* song = Stack(factory.CreateSongView(), height);
    song->SetTarget(FindRoot());
    Stack(factory.CreateRiffListView(), height)->SetTarget(this);
    if (auto recorder = factory.CreateRiffRecorderPanel())
        mRiffRecorder = Stack(std::move(recorder), height);
    mInputPanel = Stack(factory.CreateInputPanel(), height);
    SetSize(song->Frame().width, height);

    BuildInputEditor();
    Attach(this);
}

// Moves y on for the next call: a panel 20 high placed at 0 leaves y at 20.
DPanelView* DPivaneMainView::Stack(std::unique_ptr<DPanelView> panel, float& y)
{
    panel->SetPosition({0, y});
    DPanelView* added = AddView(std::move(panel));
    y += added->Frame().height;
    return added;
}

void DPivaneMainView::BuildInputEditor()
{
    DPivanePanelFactory& factory = *DPivanePanelFactory::Instance();
    const float width = mInputPanel->Frame().width;

    auto panel = factory.CreateInputOpenPanel();
    panel->Hide();
    mInputOpenPanel = AddView(std::move(panel));
    // Aligned with the bottom: in a view 60 high, a panel 12 high goes to 48 before rounding.
    mInputOpenPanel->SetPosition(
        OnWholePixel(*GraphicsContext(), {kOpenPanelIndent * width, Frame().height - mInputOpenPanel->Frame().height}));

    DSelectorView* editor = mInputOpenPanel->AddView(std::make_unique<DSelectorView>(kEffectsTab, DRect{}));
    factory.CreateEffectView(*editor, true, true);
    editor->SetPosition(OnWholePixel(*GraphicsContext(), {kEditorOffset.x * width, kEditorOffset.y * width}));
    editor->Retarget(FindNode(kPathMonitorLayer));
}

// Without a riff the panels keep the target they had.
void DPivaneMainView::CurrentRiffChanged(DRiffBay* riff)
{
    if (!riff)
        return;
    SetTarget(riff);
    for (DPanelView* panel : {mRiffRecorder, mInputPanel, mInputOpenPanel})
        if (panel)
            panel->SetTarget(riff);
}

// A notice that holds the switch's value is used up here; others go on to the base class. Any
// value but kSwitchOn closes the editor.
void DPivaneMainView::TargetValueChanged(const DMessagePtr& notice)
{
    const DNode* effectSwitch = EffectEditNode();
    const auto value = effectSwitch ? notice->FindString(effectSwitch->Path()) : std::nullopt;
    if (!value)
        DCurrentRiffWatcher::TargetValueChanged(notice);
    else if (*value == kSwitchOn)
        OpenInputEditor();
    else
        CloseInputEditor();
}

void DPivaneMainView::TargetRemoved(DNode* node)
{
    DCurrentRiffWatcher::TargetRemoved(node);
    DView::TargetRemoved(node);
}

void DPivaneMainView::OpenInputEditor()
{
    // A second run would save the already shortened height as the one to restore.
    if (mInputOpenPanel->IsVisible())
        return;
    for (const char* name : kControlsOfClosedInput)
        if (DView* control = mInputPanel->FindNode<DView>(name))
            control->Hide();
    mInputOpenPanel->Show();

    if (DRiffScreen* screen = RiffScreen()) {
        mSavedScreenHeight = screen->Frame().height;
        // The screen is cut to end where the open panel begins: with tops at 48 and 20 in the
        // window, it becomes 28 high.
        screen->SetSize(screen->Frame().width, mInputOpenPanel->WindowFrame().y - screen->WindowFrame().y);
        screen->SetTransparent(true);
    }
    Invalidate();
}

void DPivaneMainView::CloseInputEditor()
{
    if (!mInputOpenPanel->IsVisible())
        return;
    mInputOpenPanel->Hide();
    for (const char* name : kControlsOfClosedInput)
        if (DView* control = mInputPanel->FindNode<DView>(name))
            control->Show();

    // Zero means that no height is saved, so the exchange also clears the state for the next
    // opening.
    if (DRiffScreen* screen = RiffScreen(); screen && mSavedScreenHeight != 0) {
        screen->SetSize(screen->Frame().width, std::exchange(mSavedScreenHeight, 0.0f));
        screen->SetTransparent(false);
    }
    Invalidate();
}

DRiffScreen* DPivaneMainView::RiffScreen() const
{
    return FindNode<DRiffScreen>("riffrecorder.LayerView");
}

void DPivaneMainView::InvalidatePanelsAt(const DRect& area)
{
    for (const auto& panel : ChildViews())
        if (panel->IsVisible() && Touch(panel->Frame(), area))
            panel->Invalidate();
}

} // namespace marrowfen
