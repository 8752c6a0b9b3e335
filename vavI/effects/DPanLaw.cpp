/*
 * Samples a gain curve for each side into a table of 100 points, so that panning costs a lookup
 * instead of a sine and cosine. The first call for a law builds it, and later calls share it.
 * After that the tables are only read.
 */
#include "effects/DPanLaw.h"

#include "dsp/TLookupTable.h"

#include <cmath>
#include <numbers>

namespace marrowfen {

namespace {

constexpr unsigned kPoints = 100;
// 2 / 99, so that point 0 falls on -1 and point 99 on 1.
constexpr float kStep = 0.02020202f;
constexpr float kCentre = 0.5f;
constexpr float kQuarterTurn = std::numbers::pi_v<float> / 2;

DStereoGain SectionShape(float x)
{
    // Squaring x but keeping its sign flattens the curve around 0, where both gains are 0.707.
    const float angle = (x * std::abs(x) / 2 + 0.5f) * kQuarterTurn;
    return {std::cos(angle), std::sin(angle)};
}

DStereoGain PannerShape(float x)
{
    const auto farSide = static_cast<float>(std::cos(x * std::numbers::pi / 2));
    return x > 0 ? DStereoGain{farSide, 1.0f} : DStereoGain{1.0f, farSide};
}

} // namespace

const DPanLaw& DPanLaw::ForSections()
{
    static const DPanLaw* law = new DPanLaw(SectionShape, 0.0f);
    return *law;
}

const DPanLaw& DPanLaw::ForPanners()
{
    static const DPanLaw* law = new DPanLaw(PannerShape, -1.0f);
    return *law;
}

DPanLaw::DPanLaw(DStereoGain (*shape)(float), float lowest)
{
    TDSP::TBuffer left(kPoints, 0, "Left Panner Shape");
    TDSP::TBuffer right(kPoints, 0, "Right Panner Shape");
    for (unsigned point = 0; point < kPoints; ++point) {
        const DStereoGain gain = shape(static_cast<float>(point) * kStep - 1.0f);
        left.SetSample(gain.left, point);
        right.SetSample(gain.right, point);
    }
    mLeftGains = TDSP::TLookupTable::Create(left, lowest, 1.0f, TDSP::Interpolation::None, "LeftGains").release();
    mRightGains = TDSP::TLookupTable::Create(right, lowest, 1.0f, TDSP::Interpolation::None, "RightGains").release();
}

DStereoGain DPanLaw::Pan(float position) const
{
    return {mLeftGains->Lookup(position), mRightGains->Lookup(position)};
}

DStereoGain DPanLaw::Balance(float position) const
{
    // Each half of the range is stretched over a whole table: 0.75 reads the left gain at 0.5,
    // about 0.71, and the right stays at 1.
    return {position > kCentre ? mLeftGains->Lookup((position - kCentre) * 2) : 1.0f,
            position < kCentre ? mRightGains->Lookup(position * 2) : 1.0f};
}

} // namespace marrowfen
