/*
 * Keeps a parameter's breakpoints in a published list that PlayAutomationAt reads and the editing
 * methods replace or update. While the knob is held, playing erases breakpoints instead of
 * following them. Saved text holds only the points that differ from the default grid, so ReadMeta
 * lays the grid again and puts the saved points over it, whereas ReadState takes single points.
 * Both announce the points they take to the observers.
 */
#include "engine/transport/DControlAutoFloatNode.h"

#include "engine/transport/DTransportNode.h"
#include "foundation/StringUtilities.h"
#include "foundation/parameters/TableText.h"

#include <algorithm>

namespace marrowfen {

namespace {

using Point = DTimeValueList::Point;

constexpr float kGridValue = 1.0f;
constexpr float kGridTolerance = 0.001f;
// Zero means that the knob is not held, so a marker that starts recording has to be another
// number, here tick 1.
constexpr int64_t kNotRecording = 0;
constexpr int64_t kRecordingFromStart = 1;

DTimeValueList DefaultGrid(const DTransportNode* transport)
{
    DTimeValueList grid;
    const int64_t beats = transport ? transport->LengthInBeats() : 0;
    // An empty grid is the answer without a transport or beats, and the division below never meets
    // a zero.
    if (beats <= 0)
        return grid;

    // A file can claim any length; the grid stops where the longest loop that can be set up would.
    const int64_t gridBeats = std::min(beats, kMaximumNumerator * kMaximumBars);
    // 8 beats in 7680 ticks give a step of 960, with points at 0, 480, 960, 1440 and so on. The
    // division drops any remainder.
    const int64_t step = transport->LengthInTicks() / beats;
    for (int64_t beat = 0; beat < gridBeats; ++beat) {
        grid.SetPoint(kGridValue, beat * step);
        grid.SetPoint(kGridValue, TruncateToInt64((static_cast<float>(beat) + 0.5f) * static_cast<float>(step)));
    }
    return grid;
}

// Breakpoints at the grid's value are not saved: reading lays the grid first.
bool IsSaved(const Point& point, int64_t lengthInTicks)
{
    // A point counts only if it lies below the grid by more than the tolerance: 0.99 is kept,
    // 0.9995 is not. Reading applies the same test, so points outside the loop or below 0 are
    // dropped there too.
    return point.value >= 0 && kGridValue - point.value > kGridTolerance && point.time >= 0 &&
           point.time <= lengthInTicks;
}

std::vector<Point> ParseSavedPoints(const std::string& text, int64_t lengthInTicks)
{
    DStringList times;
    DStringList values;
    std::vector<Point> points;
    if (!ParseListPairText(text, times, values))
        return points;
    // One index serves both lists, so this relies on ParseListPairText accepting only lists of
    // equal length.
    for (size_t i = 0; i < times.size(); ++i) {
        const Point point{ParseInt64(times[i]).value_or(0), static_cast<float>(ParseDouble(values[i]).value_or(0))};
        if (IsSaved(point, lengthInTicks))
            points.push_back(point);
    }
    return points;
}

// Only the path, a dot and an integer name a breakpoint; ".normal" and ".start" travel in the same messages.
std::optional<int64_t> TimeOfPointKey(std::string_view key, const std::string& path)
{
    // For the path "/amp", the key "/amp.480" gives 480, while "/amplifier.480" fails for want of
    // the dot.
    if (!key.starts_with(path) || !key.substr(path.size()).starts_with('.'))
        return std::nullopt;
    const std::string_view number = key.substr(path.size() + 1);
    // One sign may stand before the digits, so "-5" still names a breakpoint, which TakePoint then
    // moves to tick 0.
    const size_t firstDigit = number.starts_with('-') || number.starts_with('+') ? 1 : 0;
    return number.find_first_not_of("0123456789", firstDigit) == number.npos ? ParseInt64(number) : std::nullopt;
}

} // namespace

DControlAutoFloatNode::DControlAutoFloatNode(std::string_view name, float minimum, float maximum, float start,
                                             std::string units, bool usePool)
    : DControlFloatNode(name, minimum, maximum, start, std::move(units), usePool),
      mAutomationSwitch("automation", kSwitchOff)
{
    mAutomationSwitch.SetChoices({kSwitchOff, kSwitchOn});
    // This is how a change of the switch reaches TargetValueChanged.
    mAutomationSwitch.AddObserver(this);
    AddChild(mAutomationSwitch);
}

void DControlAutoFloatNode::SetAutomationEnabled(bool on)
{
    mAutomationEnabled = on;
    // Switching on passes back the transport already held, so it does not restore one that
    // switching off has dropped.
    SetTransportPointer(on ? GetTransport() : nullptr);
}

float DControlAutoFloatNode::AutomationValueAt(int64_t time) const
{
    return mBreakpoints.Read()->ValueAt(time);
}

bool DControlAutoFloatNode::GetAutomationPointAtOrAfter(int64_t time, int64_t& pointTime, float& value) const
{
    return mBreakpoints.Read()->GetPointAtOrAfter(time, pointTime, value);
}

void DControlAutoFloatNode::GetAutomation(DTimeValueList& list) const
{
    list = mBreakpoints.Copy();
}

void DControlAutoFloatNode::ClearAutomation()
{
    // With no points left, PlayAutomationAt does nothing, and the parameter keeps its value until
    // points are set again.
    mBreakpoints.Set({});
}

void DControlAutoFloatNode::ResetAutomation()
{
    mBreakpoints.Set(DefaultGrid(GetTransport()));
}

void DControlAutoFloatNode::PlayAutomationAt(int64_t time)
{
    // The normal also stays as it is when the curve gives a negative value, which counts as no
    // value.
    if (!mAutomationEnabled || !mBreakpoints.Read()->HasPoints())
        return;
    // The marker is loaded once, so that the erasing and the later exchange work from the same
    // tick.
    if (const int64_t marker = mRecordMarker; marker != kNotRecording)
        EraseUpTo(marker, time);
    else if (const float normal = AutomationValueAt(time); normal >= 0)
        SetNormal(normal);
}

void DControlAutoFloatNode::EraseUpTo(int64_t marker, int64_t time)
{
    // Looked up first, so that a block with nothing to erase updates no list. With the marker at
    // 960 and the time at 1024, the points between them go, and the marker moves on to 1024 for
    // the next block.
    if (mBreakpoints.Read()->HasPointsBetween(marker, time))
        mBreakpoints.Update([&](DTimeValueList& list) { list.RemovePointsBetween(marker, time); });
    // Exchanged, so that letting go of the knob meanwhile is not undone.
    mRecordMarker.compare_exchange_strong(marker, time);
}

DNode* DControlAutoFloatNode::FindChild(std::string_view name) const
{
    // The result is never null, so a caller can tell that a child is missing only by getting this
    // node back.
    DNode* child = DNode::FindChild(name);
    return child ? child : const_cast<DControlAutoFloatNode*>(this);
}

void DControlAutoFloatNode::Handle(const DMessagePtr& message)
{
    DControlFloatNode::Handle(message);
    switch (message->What()) {
    case kMsgControlGrabbed:
        mRecordMarker = kRecordingFromStart;
        break;
    case kMsgControlReleased:
        mRecordMarker = kNotRecording;
        break;
    case kMsgUserChangeEnded:
        ReportAutomation();
        break;
    case kMsgReadStateEvenIfDisabled:
        ReadMeta(message);
        break;
    }
}

void DControlAutoFloatNode::ReportAutomation()
{
    DNode* bridge = BridgeForReports();
    if (!bridge)
        return;
    // The path in the report is the key under which WriteMeta puts the breakpoints. Without a
    // transport or points, the report goes out with the path alone.
    const DMessagePtr report = MakeMessage(kMsgReportChange, {{kKeyPath, Path() + kSuffixAutomation}});
    WriteMeta(report);
    SendMessage(bridge, report);
}

void DControlAutoFloatNode::TargetValueChanged(const DMessagePtr& message)
{
    if (const std::string* position = message->PeekString(mAutomationSwitch.Path()))
        SetAutomationEnabled(*position == kSwitchOn);
}

void DControlAutoFloatNode::WriteMeta(const DMessagePtr& message)
{
    const DTransportNode* transport = GetTransport();
    // A copy, so that edits made meanwhile do not disturb the loop below.
    const DTimeValueList breakpoints = mBreakpoints.Copy();
    if (!transport || !breakpoints.HasPoints())
        return;

    const int64_t lengthInTicks = transport->LengthInTicks();
    DStringList times;
    DStringList values;
    for (const Point& point : breakpoints.Points()) {
        if (!IsSaved(point, lengthInTicks))
            continue;
        times.push_back(Int64ToString(point.time));
        values.push_back(FloatToString(point.value));
    }
    message->SetString(Path() + kSuffixAutomation, FormatListPairText(times, values));
}

void DControlAutoFloatNode::ReadMeta(const DMessagePtr& message)
{
    DControlFloatNode::ReadMeta(message);

    const DTransportNode* transport = GetTransport();
    const std::string* text = message->PeekString(Path() + kSuffixAutomation);
    const auto saved = transport && text ? ParseSavedPoints(*text, transport->LengthInTicks()) : std::vector<Point>();

    // The grid is laid even when no text was found, so a curve from before does not survive the
    // reading.
    DTimeValueList breakpoints = DefaultGrid(transport);
    for (const Point& point : saved)
        breakpoints.SetPoint(point.value, point.time);
    // Set in one step, so that playback never meets the grid without its saved points.
    mBreakpoints.Set(std::move(breakpoints));

    // Announced only after the list is set, so an observer that looks up the curve finds the new
    // points.
    for (const Point& point : saved)
        AnnouncePoint(Path() + "." + Int64ToString(point.time), point.value);
}

void DControlAutoFloatNode::WriteState(const DMessagePtr& message)
{
    WriteMeta(message);
    DControlFloatNode::WriteState(message);
}

void DControlAutoFloatNode::ReadState(const DMessagePtr& message)
{
    const DTransportNode* transport = GetTransport();
    if (!transport)
        return;
    for (const auto& [key, item] : message->Items()) {
        // Breakpoints travel as floats, so an item of another type is passed over.
        const float* value = item->As<float>();
        if (const auto time = value ? TimeOfPointKey(key, Path()) : std::nullopt)
            TakePoint(*transport, key, {*time, *value});
    }
    DControlFloatNode::ReadState(message);
}

void DControlAutoFloatNode::TakePoint(const DTransportNode& transport, const std::string& key, Point point)
{
    const int64_t time = std::clamp<int64_t>(point.time, 0, transport.LengthInTicks());
    // 1.7 becomes 1 and -0.2 becomes 0; NaN fails the comparison and becomes 0 as well.
    const float value = point.value >= 0 ? std::min(point.value, 1.0f) : 0.0f;
    mBreakpoints.Update([&](DTimeValueList& list) {
        // A single point in an empty list would make up the whole curve, so the grid is laid
        // around it first.
        if (!list.HasPoints())
            list = DefaultGrid(&transport);
        list.SetPoint(value, time);
    });
    AnnouncePoint(key, value);
}

void DControlAutoFloatNode::AnnouncePoint(const std::string& key, float value)
{
    NotifyObservers(MakeMessage(kMsgValueChanged, {{key, value}}));
}

} // namespace marrowfen
