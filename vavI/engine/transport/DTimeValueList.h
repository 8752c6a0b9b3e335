#pragma once

#include <cstdint>
#include <vector>

namespace marrowfen {

/// The breakpoints of an automation curve: one normal for each time in ticks, in time order.
class DTimeValueList {
public:
    struct Point {
        int64_t time;
        float value;
    };

    /// What ValueAt gives before the first breakpoint.
    static constexpr float kNoValue = -1.0f;

    bool HasPoints() const { return !mPoints.empty(); }
    const std::vector<Point>& Points() const { return mPoints; }

    /// The value of the last breakpoint at or before `time`; 1 for an empty list.
    float ValueAt(int64_t time) const;

    // False, with the outputs untouched, when there is no such breakpoint.
    bool GetPointAtOrBefore(int64_t time, int64_t& pointTime, float& value) const;
    bool GetPointAtOrAfter(int64_t time, int64_t& pointTime, float& value) const;

    void SetPoint(float value, int64_t time);

    // Both ends are excluded.
    bool HasPointsBetween(int64_t after, int64_t before) const;
    void RemovePointsBetween(int64_t after, int64_t before);

    void Clear() { mPoints.clear(); }

private:
    using Iterator = std::vector<Point>::const_iterator;

    Iterator FirstAtOrAfter(int64_t time) const;
    Iterator FirstAfter(int64_t time) const;

    std::vector<Point> mPoints;
};

} // namespace marrowfen
