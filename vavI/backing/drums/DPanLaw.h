#pragma once

#include <memory>

namespace TDSP {
class TLookupTable;
}

namespace marrowfen {

struct DStereoGain {
    float left;
    float right;
};

/// A pair of stepped tables that turn a pan position into the gains of the two sides.
class DPanLaw {
public:
    /// From 0 to 1, at constant power, and flat around the centre.
    static const DPanLaw& ForSections();
    /// From -1 to 1, with the near side at full level.
    static const DPanLaw& ForDrummers();
    ~DPanLaw();

    DStereoGain Pan(float position) const;
    /// For a signal that has two sides already: above 0.5 the left one fades, below it the right one.
    DStereoGain Balance(float position) const;

private:
    /// The shape is sampled from -1 to 1, and spread over the positions from `lowest` to 1.
    DPanLaw(DStereoGain (*shape)(float x), float lowest);

    std::unique_ptr<TDSP::TLookupTable> mLeftGains;
    std::unique_ptr<TDSP::TLookupTable> mRightGains;
};

} // namespace marrowfen
