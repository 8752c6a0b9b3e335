/*
 * Keeps a local copy of an automation node's breakpoints, draws it, and turns mouse strokes into
 * new values. TargetChanged fills the copy and sets the span and the drawing mode. A stroke does
 * not touch the copy: Paint and Trim send values to the node, and the picture changes when a
 * notice reaches TargetValueChanged. Breakpoints are in ticks, the span in samples and the mouse
 * in view units, so conversions go through the transport.
 */
#include "screens/riff/DBarGraphAutomationView.h"

#include "controls/ControlsMessages.h"
#include "engine/transport/DControlAutoFloatNode.h"
#include "engine/transport/DTransportNode.h"
#include "foundation/StringUtilities.h"
#include "riffs/DCollaboration.h"
#include "windowing/graphics/DGraphicsContext.h"

#include <algorithm>

namespace marrowfen {

namespace {

constexpr int64_t kMostBarsAsBars = 7;
constexpr float kTrimSensitivity = 0.5f;

constexpr DColor kFill{255, 255, 255, 20};
constexpr DColor kStroke{255, 255, 255, 100};
constexpr float kLineWidth = 0.1f;
constexpr float kBarShare = 0.95f;
constexpr float kCornerShare = 0.25f;
// How far a shape reaches beyond the view, to hide the corners and edges that are not part of the envelope.
constexpr float kBarOverhang = 5.0f;
constexpr float kLineOverhang = 0.2f;

} // namespace

DBarGraphAutomationView::DBarGraphAutomationView(std::string_view name, const DRect& frame) : DView(name, frame)
{
    SetTransparent(true);
}

// Asked of the node on each call, not stored; null without a node as well as for a node without a
// transport.
DTransportNode* DBarGraphAutomationView::Transport() const
{
    const auto* node = mNode.Get<DControlAutoFloatNode>();
    return node ? node->GetTransport() : nullptr;
}

void DBarGraphAutomationView::TargetChanged()
{
    // The drag state holds times from the previous node's breakpoints, which must not be sent to
    // the new one.
    EndDrag();
    auto* node = Target<DControlAutoFloatNode>();
    const DTransportNode* transport = node ? node->GetTransport() : nullptr;
    if (!transport)
        return ClearTarget();
    mNode = node;
    node->GetAutomation(mBreakpoints);
    if (!mBreakpoints.HasPoints()) {
        node->ResetAutomation();
        node->GetAutomation(mBreakpoints);
    }
    mLineMode = transport->GetLength() > kMostBarsAsBars;
    SetSpan(0, transport->LengthInSamples());
    Invalidate();
}

void DBarGraphAutomationView::ClearTarget()
{
    mNode = {};
    mBreakpoints.Clear();
    SetSpan(0, 0);
    Invalidate();
}

void DBarGraphAutomationView::SetSpan(int64_t start, int64_t end)
{
    mSpanStart = start;
    mSpanEnd = end;
}

// The node also announces the value that it plays, which is no breakpoint and needs no redraw.
void DBarGraphAutomationView::TargetValueChanged(const DMessagePtr& notice)
{
    for (const auto& [key, item] : notice->Items()) {
        // The time is the part of the key after its last dot, so a key ending in ".960" sets the
        // breakpoint at 960. Items without a float or a parsable number are passed over.
        const float* value = item->As<float>();
        if (const auto time = value ? ParseInt64(key.substr(key.rfind('.') + 1)) : std::nullopt) {
            mBreakpoints.SetPoint(*value, *time);
            Invalidate();
        }
    }
}

void DBarGraphAutomationView::Timer()
{
    if (mNode)
        Invalidate();
}

void DBarGraphAutomationView::Hidden()
{
    EndDrag();
}

// Coordinates. These need a transport.

int64_t DBarGraphAutomationView::TimeAt(float x) const
{
    // In a view 20 wide with a span of 0 to 96000, x = 5 is sample 24000, which then becomes
    // ticks. Double is used because a float cannot hold every whole number above 16777216.
    const double intoSpan = static_cast<double>(x) / Frame().width * static_cast<double>(mSpanEnd - mSpanStart);
    return Transport()->SamplesToTicks(mSpanStart + static_cast<int64_t>(intoSpan));
}

float DBarGraphAutomationView::XOf(int64_t time) const
{
    // The start is subtracted as an integer, so only the distance is rounded to float. Callers
    // must rule out an empty span, which would divide by zero.
    const auto intoSpan = static_cast<float>(Transport()->TicksToSamples(time) - mSpanStart);
    return intoSpan / static_cast<float>(mSpanEnd - mSpanStart) * Frame().width;
}

float DBarGraphAutomationView::YOf(float value) const
{
    // Value 1 is the top edge; 0.25 in a view 8 high gives y = 6.
    return Frame().height * (1 - value);
}

std::optional<DTimeValueList::Point> DBarGraphAutomationView::BreakpointAt(float x) const
{
    // A breakpoint holds until the next one, so the one that counts is at or before x. The
    // transport is tested first because TimeAt uses it unchecked.
    Point point{};
    if (!Transport() || !mBreakpoints.GetPointAtOrBefore(TimeAt(x), point.time, point.value))
        return std::nullopt;
    return point;
}

/// With the one before and the one after, where there are such.
std::span<const DTimeValueList::Point> DBarGraphAutomationView::BreakpointsBetween(float left, float right) const
{
    // Needs the points sorted by time. With points at 0, 10, 20, 30 and 40 and edges at times 12
    // and 25, the searches find 20 and 30, and the widened range is 10, 20, 30. The result refers
    // into mBreakpoints and must not be used after that list changes.
    const std::vector<Point>& all = mBreakpoints.Points();
    const auto firstAfter = [&](float x) {
        return std::partition_point(all.begin(), all.end(), [time = TimeAt(x)](Point p) { return p.time <= time; });
    };
    const auto first = firstAfter(left);
    const auto last = firstAfter(right);
    return {first == all.begin() ? first : first - 1, last == all.end() ? last : last + 1};
}

// Drawing.

void DBarGraphAutomationView::Draw(const DRect& update)
{
    // XOf divides by the span, and DrawLine takes the first and last point unchecked.
    if (!Transport() || mSpanEnd <= mSpanStart || !mBreakpoints.HasPoints())
        return;
    const DScopedState pushed(*GraphicsContext(),
                              {.strokeColor = kStroke, .lineWidth = kLineWidth, .fillColor = kFill});
    const auto points = BreakpointsBetween(update.x - kLineOverhang, update.Right() + kLineOverhang);
    if (mLineMode)
        DrawLine(points);
    else
        DrawBars(points);
}

void DBarGraphAutomationView::DrawBars(std::span<const Point> points)
{
    DGraphicsContext& context = *GraphicsContext();
    const float height = Frame().height;
    for (size_t i = 0; i < points.size(); ++i) {
        const float left = XOf(points[i].time);
        const float width = (i + 1 < points.size() ? XOf(points[i + 1].time) : Frame().width) - left;
        if (width <= 0)
            continue;
        const DRect bar = ToWindow({left, YOf(points[i].value), kBarShare * width, height + kBarOverhang});
        context.BeginPath();
        context.AddRoundedRect(bar, kCornerShare * width);
        context.FillPath();
        context.AddRoundedRect(bar.Inset(kLineWidth / 3, kLineWidth / 3), kCornerShare * width);
        context.StrokePath();
        // The bar's own bottom edge lies outside the view. This line spans the gap too, so
        // neighbouring baselines join up.
        context.DrawLine(AbsoluteOrigin() + DPoint{left, height}, AbsoluteOrigin() + DPoint{left + width, height});
    }
}

void DBarGraphAutomationView::DrawLine(std::span<const Point> points)
{
    const DRect outside = Bounds().Inset(-kLineOverhang, -kLineOverhang);
    // The outline reaches at least the overhang on both sides and holds the outer values level:
    // with a width of 20 and the last point at 18, it runs on to 20.2.
    const float left = std::min(outside.x, XOf(points.front().time));
    const float right = std::max(outside.Right(), XOf(points.back().time));

    DGraphicsContext& context = *GraphicsContext();
    DPoint pen{left, outside.Bottom()};
    const auto lineTo = [&](DPoint next) {
        context.AddLine(AbsoluteOrigin() + pen, AbsoluteOrigin() + next);
        pen = next;
    };
    context.BeginPath();
    lineTo({left, YOf(points.front().value)});
    for (const Point& point : points)
        lineTo({XOf(point.time), YOf(point.value)});
    lineTo({right, pen.y});
    lineTo({right, outside.Bottom()});
    context.ClosePath();
    context.FillAndStrokePath();
}

// Editing.

void DBarGraphAutomationView::MouseDown(DPoint point, int buttons)
{
    if (!Transport())
        return;
    mDragging = true;
    SetMouseListener(true);
    if (buttons != kSecondaryButton)
        return Paint(point);
    mGrabbed = BreakpointAt(point.x);
    mGrabY = point.y;
    SetCursor(CursorType::ResizeUpDown);
}

void DBarGraphAutomationView::MouseMoved(DPoint point, int buttons)
{
    if (mGrabbed)
        Trim(point);
    else if (mDragging && buttons != kSecondaryButton)
        Paint(point);
}

void DBarGraphAutomationView::MouseUp(DPoint, int)
{
    if (!mDragging)
        return;
    EndDrag();
    if (!Target())
        return;
    if (!DCollaboration::IsSessionActive())
        MarkModified(Path());
    mSent.Send(*this, Target(),
               MakeMessage(kMsgUserChangeEnded, {{kKeyControlNode, BoundPath()}, {kKeyPanel, Path()}}));
}

void DBarGraphAutomationView::EndDrag()
{
    // Also reached from Hidden and TargetChanged, so without a drag it leaves the cursor and the
    // mouse listener alone.
    if (!mDragging)
        return;
    mDragging = false;
    mGrabbed.reset();
    mLastPainted.reset();
    SetMouseListener(false);
    SetCursor(CursorType::Arrow);
}

// A fast stroke skips breakpoints, and they get a straight ramp.
void DBarGraphAutomationView::Paint(DPoint point)
{
    const auto under = point.x > 0 && point.x < Frame().width ? BreakpointAt(point.x) : std::nullopt;
    if (!under)
        return;
    const Point to{under->time, std::clamp(1 - point.y / Frame().height, 0.0f, 1.0f)};
    const Point from = mLastPainted.value_or(to);
    mLastPainted = to;

    std::vector<Point> stroke{to};
    for (const Point& skipped : mBreakpoints.Points()) {
        // Strictly between, as the earlier end was already sent and the new one is in the stroke.
        // On the first call both ends are equal and nothing qualifies, which also keeps the
        // division below from zero.
        if (skipped.time <= std::min(from.time, to.time) || skipped.time >= std::max(from.time, to.time))
            continue;
        // Works in either direction. From 0.2 at time 100 to 1.0 at time 500, a skipped point at
        // 300 gets share 0.5 and value 0.6.
        const float share = static_cast<float>(skipped.time - from.time) / static_cast<float>(to.time - from.time);
        stroke.push_back({skipped.time, from.value + share * (to.value - from.value)});
    }
    // Sent after the walk, so a notice that comes back meanwhile cannot change mBreakpoints under
    // the loop.
    for (const Point& painted : stroke)
        SendValue(painted.time, painted.value);
}

void DBarGraphAutomationView::Trim(DPoint point)
{
    // Measured from the press, so changes do not add up: 4 up in a view 8 high adds 0.25 to the
    // grabbed value.
    const float change = kTrimSensitivity * (mGrabY - point.y) / Frame().height;
    SendValue(mGrabbed->time, std::clamp(mGrabbed->value + change, 0.0f, 1.0f));
}

void DBarGraphAutomationView::SendValue(int64_t time, float value)
{
    // The key has the form that TargetValueChanged takes apart.
    if (DNode* node = mNode.Get())
        mSent.Send(*this, node, MakeMessage(kMsgReadState, {{node->Path() + "." + Int64ToString(time), value}}));
}

} // namespace marrowfen
