#pragma once

#include "controls/DSentMessages.h"
#include "engine/transport/DTimeValueList.h"
#include "windowing/views/DView.h"

#include <optional>
#include <span>

namespace marrowfen {

class DControlAutoFloatNode;
class DTransportNode;

/// Edits the breakpoints of its target, a DControlAutoFloatNode: bars, or one line for a long riff. Dragging paints
/// their values, and dragging with the secondary button trims a single one.
///
/// Edits go to the node as messages; the view shows what the node announces.
class DBarGraphAutomationView : public DView {
public:
    DBarGraphAutomationView(std::string_view name, const DRect& frame);

    /// The samples of the transport at the two edges. Binding a node sets the whole riff.
    void SetSpan(int64_t start, int64_t end);
    bool IsLineMode() const { return mLineMode; }
    void ClearTarget();

    void TargetValueChanged(const DMessagePtr& notice) override;
    void Hidden() override;
    void Draw(const DRect& update) override;
    void MouseDown(DPoint point, int buttons) override;
    void MouseUp(DPoint point, int buttons) override;
    void MouseMoved(DPoint point, int buttons) override;
    void Timer() override;
    void TargetChanged() override;

private:
    using Point = DTimeValueList::Point;

    DTransportNode* Transport() const;
    int64_t TimeAt(float x) const;
    float XOf(int64_t time) const;
    float YOf(float value) const;
    std::optional<Point> BreakpointAt(float x) const;
    std::span<const Point> BreakpointsBetween(float left, float right) const;

    void DrawBars(std::span<const Point> points);
    void DrawLine(std::span<const Point> points);

    void Paint(DPoint point);
    void Trim(DPoint point);
    void SendValue(int64_t time, float value);
    void EndDrag();

    DNodeRef mNode;
    DTimeValueList mBreakpoints;
    bool mLineMode = false;
    int64_t mSpanStart = 0;
    int64_t mSpanEnd = 0;

    bool mDragging = false;
    std::optional<Point> mLastPainted;
    std::optional<Point> mGrabbed;
    float mGrabY = 0;
    DSentMessages mSent; // The automation's node is the engine's.
};

} // namespace marrowfen
