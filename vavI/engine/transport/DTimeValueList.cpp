/*
 * Keeps breakpoints in a vector sorted by time and finds them by binary search. FirstAtOrAfter and
 * FirstAfter differ only for a point at exactly the given time, and the lookups, SetPoint and the
 * range operations are built on them. Both rely on the order that SetPoint maintains.
 */
#include "engine/transport/DTimeValueList.h"

#include <algorithm>

namespace marrowfen {

DTimeValueList::Iterator DTimeValueList::FirstAtOrAfter(int64_t time) const
{
    return std::partition_point(mPoints.begin(), mPoints.end(),
                                [time](const Point& point) { return point.time < time; });
}

DTimeValueList::Iterator DTimeValueList::FirstAfter(int64_t time) const
{
    return std::partition_point(mPoints.begin(), mPoints.end(),
                                [time](const Point& point) { return point.time <= time; });
}

float DTimeValueList::ValueAt(int64_t time) const
{
    if (mPoints.empty())
        return 1.0f;
    // With points at 10 and 20, time 15 finds the point at 20 and steps back to the one at 10;
    // time 5 finds the first point, which has nothing before it.
    const Iterator next = FirstAfter(time);
    return next == mPoints.begin() ? kNoValue : std::prev(next)->value;
}

bool DTimeValueList::GetPointAtOrBefore(int64_t time, int64_t& pointTime, float& value) const
{
    const Iterator next = FirstAfter(time);
    if (next == mPoints.begin())
        return false;
    pointTime = std::prev(next)->time;
    value = std::prev(next)->value;
    return true;
}

bool DTimeValueList::GetPointAtOrAfter(int64_t time, int64_t& pointTime, float& value) const
{
    const Iterator point = FirstAtOrAfter(time);
    if (point == mPoints.end())
        return false;
    pointTime = point->time;
    value = point->value;
    return true;
}

void DTimeValueList::SetPoint(float value, int64_t time)
{
    // Inserting before the first point that is not earlier keeps the order, and an equal time is
    // overwritten, so no time occurs twice.
    const Iterator place = FirstAtOrAfter(time);
    if (place != mPoints.end() && place->time == time)
        mPoints[place - mPoints.begin()].value = value;
    else
        mPoints.insert(place, {time, value});
}

bool DTimeValueList::HasPointsBetween(int64_t after, int64_t before) const
{
    return FirstAfter(after) < FirstAtOrAfter(before);
}

void DTimeValueList::RemovePointsBetween(int64_t after, int64_t before)
{
    // The check also guards erase against a reversed range: with a point at 10 and both ends 10,
    // FirstAfter lies one past FirstAtOrAfter.
    if (HasPointsBetween(after, before))
        mPoints.erase(FirstAfter(after), FirstAtOrAfter(before));
}

} // namespace marrowfen
