#pragma once

#include "effects/DEffectBay.h"
#include "support/engine/EngineRig.h"
#include "support/foundation/AudioThreadWatch.h"

namespace marrowfen::test {

/// A parameter's path below its effect, and a value as text: {"mix.mix", "0.5"}, {"shape", "Square"}.
using EffectSettings = std::vector<std::pair<std::string, std::string>>;

struct EffectKind {
    const char* name;
    std::unique_ptr<DEffectBay> (*make)(std::string_view name);
    /// Settings under which every stage of it has work to do.
    EffectSettings busy;
};

/// The nine effects of a layer, in the order of its chain, and then the limiter.
const std::vector<EffectKind>& EffectKinds();
inline constexpr size_t kEffectsOfALayer = 9;

/// Throws when there is no such parameter.
void ApplySettings(DEffectBay& effect, const EffectSettings& settings);

/// Links the first two exports of one bay to the first two imports of another.
void ConnectStereo(DBay& from, DBay& to);

/// The engine with one effect between its input and output, on the rig's transport and switched off. A test fails when
/// the audio thread breaks its promise while the rig runs it (see AudioThreadRules).
class EffectRig : public EngineRig {
public:
    explicit EffectRig(std::unique_ptr<DEffectBay> effect, int blockFrames = kDefaultBlockFrames);
    /// One of EffectKinds, by name, already running with these settings.
    EffectRig(std::string_view kind, const EffectSettings& settings, int blockFrames = kDefaultBlockFrames);

    DEffectBay& Effect() { return *mEffect; }
    void SwitchOn();
    /// Returns once the effect has heard of the changes.
    void Set(const EffectSettings& settings);
    float ValueOf(std::string_view parameter) const;
    std::string TextOf(std::string_view parameter) const;

    /// The left side's gain for a steady sine, in decibels.
    float GainDbAt(double hertz, float amplitude = 0.01f);

private:
    const AudioThreadWatch mWatch;
    std::unique_ptr<DEffectBay> mEffect;
};

} // namespace marrowfen::test
