#pragma once

#include "effects/DEffectBay.h"
#include "engine/transport/DControlTempoSyncNode.h"

namespace marrowfen {

/// A layer's modulation on "channel1" and "channel2": a slow oscillator of some "shape", whose period is "speed",
/// drives the treatment named by "effect". The observers of "sweepmeter" hear where it stands (see DSweepReporter).
class DModulatorBay : public DEffectBay {
public:
    explicit DModulatorBay(std::string_view name);
    ~DModulatorBay() override;

    std::unique_ptr<DNode> Clone() const override;
    void SetEnabled(bool enabled) override;
    void TargetValueChanged(const DMessagePtr& message) override;

protected:
    void CreateDSP(unsigned maxFrames, float sampleRate, const DMessagePtr& settings) override;
    void DeleteDSP() override;
    void ResetDSP() override;
    void EffectProcess(const DEffectBlock& block) override;
    bool IsAtRest() const override;
    void Rest(const DEffectBlock& block) override;
    void TransportAttached() override;

private:
    struct DSP;

    void ConfigureDelays();
    void ApplyShape();
    float PeriodSeconds() const;
    /// Moves the oscillators on by a block, and shows where they stand.
    void Swing(float periodSeconds);
    void UpdateSweepMeter(float left, float right);
    void ClearSweepMeter();
    void PrepareSweepNotices();

    DControlStringNode mEffect{"effect", "Phaser"};
    DControlStringNode mShape{"shape", "Sine"};
    DControlFloatNode mRange{"range", 0.2f, 1.0f, 0.6f, "range"};
    DControlFloatNode mDepth{"depth", 0.2f, 1.0f, 0.6f, "depth"};
    DControlTempoSyncNode mSpeed{"speed", 4000.0f, 50.0f, 500.0f};
    /// Has the reporter build its notices when the first observer comes.
    class SweepMeter : public DNode {
    public:
        explicit SweepMeter(DModulatorBay& modulator) : DNode("sweepmeter"), mModulator(modulator) {}
        SweepMeter(const SweepMeter&) = delete;

    protected:
        void ObserverAdded(DNode* observer) override;

    private:
        DModulatorBay& mModulator;
    };

    SweepMeter mSweepMeter{*this};
    std::unique_ptr<DSP> mDSP;
};

} // namespace marrowfen
