#pragma once

#include "engine/DAudioPort.h"
#include "engine/DBay.h"
#include "foundation/parameters/DControlFloatNode.h"

#include <array>

namespace marrowfen {

/// Blends the pair "LeftB", "RightB" into the pair "LeftA", "RightA" at equal power, and exports "Left" and "Right".
/// "fade" runs from A alone to the even mix. An import without a signal counts as silence.
class DStereoCrossfadeBay : public DBay {
public:
    explicit DStereoCrossfadeBay(std::string_view name);
    ~DStereoCrossfadeBay() override;

    DControlFloatNode& FadeNode() { return mFade; }

    void Init(const DMessagePtr& settings) override;
    void Release() override;
    void PropagateRequest() override;
    void Process() override;

private:
    struct Side {
        explicit Side(const std::string& name);

        DAudioPort a;
        DAudioPort b;
        DAudioPort output;
        std::unique_ptr<TDSP::TBuffer> mix;
    };

    /// The output that is asked for, or null.
    const DAudioPort* RequestedOutput() const;
    int RequestedFrames() const;

    std::array<Side, 2> mSides;
    DControlFloatNode mFade{"fade", 0.0f, 0.5f, 0.0f, "Mix"};
};

} // namespace marrowfen
