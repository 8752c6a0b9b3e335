#pragma once

#include "controls/DPanelControl.h"
#include "windowing/graphics/DBitmap.h"

namespace marrowfen {

/// Edits a continuous parameter by a vertical drag, and resets it on a secondary click. It shows one of its visual
/// frames, which run from the parameter's lowest value to its highest.
///
/// An automated parameter overwrites its automation while it is held, so every hold is ended, however the drag ends.
class DKnob : public DPanelControl {
public:
    DKnob(const std::string& name, DPanelResourcePtr resource, int index);
    ~DKnob() override;

    /// Shows a position between 0 and 1 without sending it.
    void SetDisplayNormal(float normal);
    float DisplayNormal() const { return mDisplayNormal; }
    int ShownFrame() const { return mShownFrame; }
    virtual void SendNormal(float normal);

    /// The part of the range that ten units of movement cover.
    virtual void SetDragSensitivity(float sensitivity) { mDragSensitivity = sensitivity; }

    /// The part of the frames that a normal of 1 reaches.
    virtual void SetScale(float scale);
    virtual float Scale() const { return mScale; }

    /// Shows the note value of a tempo-synced parameter, if the state has one.
    void ShowValueTooltip(const DMessagePtr& state);

    void Handle(const DMessagePtr& message) override;
    void TargetValueChanged(const DMessagePtr& notice) override;
    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void Hidden() override;
    void Draw(const DRect& update) override;
    void MouseDown(DPoint point, int buttons) override;
    void MouseUp(DPoint point, int buttons) override;
    void MouseMoved(DPoint point, int buttons) override;
    void TargetChanged() override;

protected:
    /// Tells the node that is held, if any, that the user has let go.
    void Release();

private:
    bool CanEdit() const;
    void ResetToDefault();
    void BeginDrag(DPoint point);

    DNodeRef mHeldNode;
    bool mHolding = false;
    bool mDragging = false;
    DBitmap mVisual;
    int mShownFrame = 0;
    int mVisualFrameCount = 0;
    float mDisplayNormal = 0.0f;
    float mDragStartY = 0.0f;
    float mDragStartDisplay = 0.0f;
    float mDragSensitivity = 0.5f;
    float mScale = 1.0f;
    bool mTooltipShown = false;
};

} // namespace marrowfen
