/*
 * Shows a backdrop and takes the controls on it through three stages: AddControl queues a control,
 * AttachedToWindow moves the queue into the view tree and places it, and TargetChanged binds
 * controls to nodes. mControls keeps plain pointers throughout, while ownership passes from
 * mControlsToAdopt to the tree, so ChildRemoved must drop the pointer of a control that leaves.
 * Backdrop sizes and control positions are converted from pixels, which needs a graphics context.
 */
#include "controls/DPanelView.h"

#include "controls/ControlsMessages.h"
#include "controls/DPanelControl.h"
#include "windowing/graphics/DGraphicsContext.h"

#include <utility>

namespace marrowfen {

namespace {

constexpr std::string_view kThisPanel = "<this>";

DRect BoundsIn(const DMessage& description)
{
    // A missing key counts as 0, so an empty description gives an empty rectangle at the origin.
    const auto pixels = [&](const char* key) { return static_cast<float>(description.Int64Or(key, 0)); };
    return {pixels("boundsleft"), pixels("boundstop"), pixels("boundswidth"), pixels("boundsheight")};
}

} // namespace

DPanelView::DPanelView(const std::string& name, DPanelResourcePtr resource)
    : DView(name, {}), mResource(std::move(resource))
{
}

DPanelView::~DPanelView() = default;

void DPanelView::AddControl(std::unique_ptr<DPanelControl> control)
{
    // The plain pointer is taken first, because the move empties the owning one. A control added
    // to an attached panel waits in the queue until the next attachment.
    mControls.push_back(control.get());
    mControlsToAdopt.push_back(std::move(control));
}

void DPanelView::ChildRemoved(DNode* child)
{
    std::erase(mControls, child);
}

DPanelControl* DPanelView::FindControl(const std::string& name) const
{
    for (DPanelControl* control : mControls)
        if (control->Name() == name)
            return control;
    return nullptr;
}

int DPanelView::ControlIndex(const std::string&, const std::string& name, const std::string&)
{
    return IndexOfControl(name);
}

int DPanelView::IndexOfControl(const std::string& name) const
{
    return mResource->IndexOfControl(name);
}

DRect DPanelView::ControlBounds(const std::string& name)
{
    const DMessagePtr description = MakeMessage();
    if (const int index = IndexOfControl(name); index != kNoControl)
        mResource->ControlDescription(index, description);
    return BoundsIn(*description);
}

void DPanelView::SetLabelFont(int alignment, bool upperCase, const std::string& font, float size, DColor color)
{
    mLabelStyle = {alignment, upperCase, font, size, color};
}

void DPanelView::SetBackdropIndex(int index)
{
    mBackdropIndex = index;
    // Before attachment the index is only stored, and AttachedToWindow shows it.
    if (Window())
        ShowBackdrop();
}

void DPanelView::LoadBackdrop()
{
    mResource->LoadBackdrop(mBackdrop, 1);
}

void DPanelView::ShowBackdrop()
{
    // Neither the base resource nor DPanelZipResource touches the bitmap for an unknown number,
    // and the size then comes from the old picture.
    mResource->LoadBackdrop(mBackdrop, mBackdropIndex);
    const DPoint size = GraphicsContext()->FromDevicePoint(
        {static_cast<float>(mBackdrop.Width()), static_cast<float>(mBackdrop.Height())});
    SetSize(size.x, size.y);
}

// A panel that is attached again has its controls already, wherever a subclass has moved them.
void DPanelView::AttachedToWindow()
{
    ShowBackdrop();
    // The queue is emptied before the first AddView, so no control is adopted twice.
    for (auto& control : std::exchange(mControlsToAdopt, {}))
        PlaceControl(*AddView(std::move(control)));
}

void DPanelView::PlaceControl(DPanelControl& control)
{
    // Only the origin is used: the control takes its size from its first visual frame.
    control.SetPosition(GraphicsContext()->FromDevicePoint(BoundsIn(*control.Description()).Origin()));
    control.Invalidate();
}

void DPanelView::Draw(const DRect&)
{
    GraphicsContext()->DrawBitmapAtPoint(mBackdrop, AbsoluteOrigin());
}

DNode* DPanelView::ResolveTargetPath(const std::string& path, std::string& rest)
{
    if (path.starts_with('<')) {
        // For "<this>/a" the panel is the base and the rest is "/a". Another word in the brackets
        // gives null, and FindControlTarget then looks up the whole path from the panel's target,
        // ignoring the rest.
        const size_t headEnd = path.find('>');
        rest = headEnd == std::string::npos ? path : path.substr(headEnd + 1);
        return path.starts_with(kThisPanel) ? this : nullptr;
    }
    return path.starts_with('.') || path.starts_with('~') ? FindNode(path) : nullptr;
}

DNode* DPanelView::FindControlTarget(const std::string& path)
{
    std::string rest;
    if (const DNode* base = ResolveTargetPath(path, rest))
        return base->FindNode(rest);
    return Target() ? Target()->FindNode(path) : nullptr;
}

void DPanelView::TargetChanged()
{
    if (IsDetaching())
        return;
    // Goes by index and reads the size each time, so that the loop stays in range if SetTarget
    // changes mControls. A control whose node is the same as before is not set again.
    for (size_t i = 0; i < mControls.size(); ++i) {
        DPanelControl& control = *mControls[i];
        if (DNode* node = FindControlTarget(control.TargetPath()); node != control.Target())
            control.SetTarget(node);
    }
}

void DPanelView::TargetRemoved(DNode* node)
{
    if (!IsTarget(node))
        return;
    ForgetTarget();
    for (size_t i = 0; i < mControls.size(); ++i)
        mControls[i]->TargetRemoved(mControls[i]->Target());
}

void DPanelView::Handle(const DMessagePtr& message)
{
    // MoveEditing is asked only about a changed value, and a message that it takes goes no
    // further.
    if (message->What() != kMsgValueChanged || !MoveEditing(*message))
        DView::Handle(message);
}

bool DPanelView::MoveEditing(const DMessage& message)
{
    const auto oldName = message.FindString(kKeyOldView);
    const auto nextName = message.FindString(kKeyNextView);
    if (!oldName || !nextName)
        return false;
    // The old view is let go before the next is activated. A name without a view is skipped, and
    // the message still counts as handled.
    if (auto* old = dynamic_cast<DView*>(FindChild(*oldName)))
        old->Activate(false);
    if (auto* next = dynamic_cast<DView*>(FindChild(*nextName)))
        next->Activate(true);
    return true;
}

} // namespace marrowfen
