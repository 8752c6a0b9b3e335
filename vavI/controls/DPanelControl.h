#pragma once

#include "controls/DPanelResource.h"
#include "controls/DSentMessages.h"
#include "windowing/views/DView.h"

namespace marrowfen {

class DBitmapContext;

/// The base of a panel's controls: a view that takes its settings and images from one control description of a panel
/// resource, has the shape of a mask, and is darkened while its node is disabled.
///
/// Given kNoControl, a control has an empty description, no frames and no size.
class DPanelControl : public DView {
public:
    DPanelControl(const std::string& name, DPanelResourcePtr resource, int index);
    ~DPanelControl() override;

    int DescriptionIndex() const { return mDescriptionIndex; }
    const DPanelResourcePtr& Resource() const { return mResource; }
    const DMessagePtr& Description() const { return mDescription; }

    /// The path that the panel resolves to find the control's node. The node's own path is BoundPath().
    const std::string& TargetPath() const { return mTargetPath; }
    void SetTargetPath(const std::string& path) { mTargetPath = path; }

    bool IsDisabled() const { return mDisabled; }

    /// Keeps a grey copy of the image. An empty bitmap leaves the control without a mask.
    void SetMask(const DBitmap& image);

    /// Whether a content point is on the mask. A control without a mask is never hit.
    bool HitTest(DPoint point) const;

    /// The bright part of the mask in logical units; the whole control if there is none.
    DRect MaskBounds() const;

    /// These bracket a change by the user, so that the node can tell it from any other.
    void SendBeginEdit();
    void SendEndEdit();

    void Handle(const DMessagePtr& message) override;

    /// Takes the size of the first visual frame.
    void AttachedToWindow() override;
    void DrawOverChildren(const DRect& update) override;

protected:
    int FrameCount(ImageKind kind) const;

    /// Leaves the bitmap unchanged and answers false if the control has no such frame.
    bool LoadFrame(ImageKind kind, int frame, DBitmap& into) const;

    /// Makes a mask frame the control's shape. A control with fewer mask frames than looks uses its last one.
    void LoadMask(int frame);

    /// Draws a frame at the control's top left corner.
    void DrawFrame(const DBitmap& frame);

    /// Does nothing without a target.
    void SendToTarget(const DMessagePtr& message) { SendToNode(Target(), message); }
    /// For every message to a node, which may handle it on the audio thread: see DSentMessages.
    void SendToNode(DNode* node, const DMessagePtr& message) { mSent.Send(*this, node, message); }

    /// A message that begins or ends an edit of the node with this path.
    DMessagePtr MakeEditMessage(int code, const std::string& nodePath) const;

    /// A drag up and down: the control hears the pointer wherever it goes, and the cursor shows the way.
    void BeginVerticalDrag(DPoint point);
    /// False when no drag was going on.
    bool EndVerticalDrag();
    bool IsDraggingVertically() const { return mDraggingVertically; }
    /// How far the pointer has gone up since the press or the last call, in logical units.
    float TakeRise(DPoint point);

private:
    std::string mTargetPath;
    DPanelResourcePtr mResource;
    int mDescriptionIndex;
    DMessagePtr mDescription;
    std::unique_ptr<DBitmapContext> mMask;
    int mMaskFrame = -1;
    bool mDisabled = false;
    bool mDraggingVertically = false;
    float mLastDragY = 0.0f;
    DSentMessages mSent;
};

} // namespace marrowfen
