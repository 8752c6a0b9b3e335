#pragma once

#include "dsp/TWaveShaper.h"

namespace TDSP {

enum class TubeKind {
    /// Soft on the positive side and hard on the negative.
    Asymmetric,
    Symmetric
};

/// A valve-like curve whose ends are 1 apart, read at the input plus a bias.
class TTubeShaper final : public TWaveShaper {
public:
    static std::unique_ptr<TTubeShaper> Create(TubeKind kind, float bias, float antialiasCutoff,
                                               const std::string& name = {});

    TTubeShaper(TubeKind kind, float bias, float antialiasCutoff, const std::string& name = {});
};

} // namespace TDSP
