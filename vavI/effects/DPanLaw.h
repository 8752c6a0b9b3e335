#pragma once

namespace TDSP {
class TLookupTable;
}

namespace marrowfen {

struct DStereoGain {
    float left;
    float right;
};

/// A pair of stepped tables that turn a pan position into the gains of the two sides. The laws are made once and never
/// freed, since audio may still run while the program exits.
class DPanLaw {
public:
    /// From 0 to 1, at constant power, and flat around the centre: the sections of a drum part.
    static const DPanLaw& ForSections();
    /// From -1 to 1, with the near side at full level: a layer's panner and the drummer.
    static const DPanLaw& ForPanners();

    DStereoGain Pan(float position) const;
    /// For a signal that has two sides already: above 0.5 the left one fades, below it the right one.
    DStereoGain Balance(float position) const;
    /// The table of one side, 0 for the left and 1 for the right, for positions that move within a block.
    const TDSP::TLookupTable& SideGains(unsigned side) const { return side == 0 ? *mLeftGains : *mRightGains; }

private:
    /// The shape is sampled from -1 to 1, and spread over the positions from `lowest` to 1.
    DPanLaw(DStereoGain (*shape)(float x), float lowest);

    const TDSP::TLookupTable* mLeftGains;
    const TDSP::TLookupTable* mRightGains;
};

} // namespace marrowfen
