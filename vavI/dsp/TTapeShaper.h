#pragma once

#include "dsp/TWaveShaper.h"

namespace TDSP {

/// A symmetric soft clip that saturates at plus and minus its width.
class TTapeShaper final : public TWaveShaper {
public:
    static std::unique_ptr<TTapeShaper> Create(float width, float antialiasCutoff, const std::string& name = {});

    TTapeShaper(float width, float antialiasCutoff, const std::string& name = {});
};

} // namespace TDSP
