#pragma once

#include "dsp/TWaveShaper.h"

namespace TDSP {

/// A symmetric soft clip that saturates at plus and minus its width.
class TTapeShaper final : public TWaveShaper {
public:
    static std::unique_ptr<TTapeShaper> Create(float width, float antialiasCutoff, const std::string& name = {});

    TTapeShaper(float width, float antialiasCutoff, const std::string& name = {});

    /// ProcessInPlace in two shapers at once, which is faster; the buffers are of one length.
    static void ProcessPairInPlace(TTapeShaper& left, TBuffer& leftBuffer, TTapeShaper& right, TBuffer& rightBuffer)
    {
        ShapeSome<2>({&left, &right}, {&leftBuffer, &rightBuffer}, {&leftBuffer, &rightBuffer});
    }
};

} // namespace TDSP
