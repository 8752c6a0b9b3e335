#pragma once

#include "effects/DEffectBay.h"
#include "foundation/parameters/DControlFloatNode.h"

#include <array>
#include <memory>

namespace TDSP {
class TWaveShaper;
}

namespace marrowfen {

/// A layer's overdrive on "channel1" and "channel2". It splits the signal into the bands "Low", "Mid" and "High", gives
/// each its own shaper, compressor and level, and adds them up again. Untouched, the bands add up to the input.
class DDistortionBay : public DEffectBay {
public:
    static constexpr size_t kBandCount = 3;

    explicit DDistortionBay(std::string_view name);
    ~DDistortionBay() override;

    std::unique_ptr<DNode> Clone() const override;
    void TargetValueChanged(const DMessagePtr& message) override;

protected:
    void CreateDSP(unsigned maxFrames, float sampleRate, const DMessagePtr& settings) override;
    void DeleteDSP() override;
    void ResetDSP() override;
    void EffectProcess(const DEffectBlock& block) override;
    bool IsAtRest() const override;
    void Rest(const DEffectBlock& block) override;

private:
    struct Band {
        DControlStringNode* shape = nullptr;
        DControlStringNode* on = nullptr;
        DControlFloatNode* compression = nullptr;
    };
    struct DSP;
    /// What a block works out for one channel, in the thread's scratch.
    struct Work {
        std::array<TDSP::TBuffer*, kBandCount> bands;
        /// The compressors' outputs, band by band.
        std::array<TDSP::TBuffer*, kBandCount> compressed;
        TDSP::TBuffer* aboveLow;
    };
    using Works = std::array<Work, kEffectChannels>;

    void ApplyChange(const DMessagePtr& notice);
    void UpdateCrossovers();
    void UpdateCompressors();
    void ApplyShape(size_t band);
    void AskForShapers();
    DSPBuild PlanShapers();
    void BuildShapers(size_t band);
    using ChannelShapers = std::array<std::unique_ptr<TDSP::TWaveShaper>, kEffectChannels>;
    void InstallShapers(size_t band, size_t kind, ChannelShapers& shapers);
    void ShapeBands(const DEffectBlock& block, const Works& works);
    void CompressBands(const Works& works);
    void AddBand(size_t band, const DEffectBlock& block, const Works& works);
    bool IsDistorted(size_t band) const;
    /// Calls `visit` with each of the filters and shapers that a block runs, as the bands are set now.
    template <class Visit>
    void VisitWorkingParts(Visit visit) const;

    DControlFloatNode mLowCrossover{"LowCrossoverFreq", 200.0f, 600.0f, 400.0f, "Hz"};
    DControlFloatNode mHighCrossover{"HighCrossoverFreq", 2000.0f, 6000.0f, 4000.0f, "Hz"};
    std::array<Band, kBandCount> mBands;
    std::unique_ptr<DSP> mDSP;
};

} // namespace marrowfen
