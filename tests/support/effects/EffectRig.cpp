/*
 * Puts one effect between the engine's stereo input and output, so that a test can change its
 * parameters and measure what it does to a signal. A rig made by name finds the effect's factory
 * in the table of kinds, lets the other constructor wire it up, then switches it on and applies
 * the settings. Changes are followed by Settle, which pumps the engine's loop and the main loop
 * without computing a block.
 */
#include "support/effects/EffectRig.h"

#include "effects/DAutoWahBay.h"
#include "effects/DAutomationGainBay.h"
#include "effects/DCompressorBay.h"
#include "effects/DDistortionBay.h"
#include "effects/DEQBay.h"
#include "effects/DEchoBay.h"
#include "effects/DLimiterBay.h"
#include "effects/DModulatorBay.h"
#include "effects/DPannerBay.h"
#include "effects/DReverbBay.h"
#include "support/dsp/Signals.h"

namespace marrowfen::test {

namespace {

// Each instantiation is a plain function, so its address fits the pointer in EffectKind::make.
template <class Effect>
std::unique_ptr<DEffectBay> Make(std::string_view name)
{
    return std::make_unique<Effect>(name);
}

std::unique_ptr<DEffectBay> MakeByName(std::string_view name)
{
    for (const EffectKind& kind : EffectKinds())
        if (kind.name == name)
            return kind.make(name);
    throw DException("No such effect: " + std::string(name));
}

} // namespace

const std::vector<EffectKind>& EffectKinds()
{
    // Built on the first call and shared by later ones. The limiter must stay behind the first
    // nine entries, which kEffectsOfALayer counts.
    static const std::vector<EffectKind> kinds{
        {"AutoGain", Make<DAutomationGainBay>, {}},
        {"AutoWah", Make<DAutoWahBay>, {}},
        {"Overdrive",
         Make<DDistortionBay>,
         {{"LowDistortionOn", "on"},
          {"MidDistortionOn", "on"},
          {"HighDistortionOn", "on"},
          {"LowCompression", "10"},
          {"MidCompression", "10"},
          {"HighCompression", "10"}}},
        {"Eq",
         Make<DEQBay>,
         {{"LowCutFreq", "50"},
          {"LowShelfFreq", "110"},
          {"PeakFreq", "700"},
          {"PeakGain", "6"},
          {"HighShelfFreq", "12000"},
          {"HighCutFreq", "16000"}}},
        {"Compressor", Make<DCompressorBay>, {}},
        {"Panner", Make<DPannerBay>, {{"pan.pan", "0.3"}}},
        {"Modulator", Make<DModulatorBay>, {}},
        {"Echo", Make<DEchoBay>, {}},
        {"Reverb", Make<DReverbBay>, {}},
        {"Limiter", Make<DLimiterBay>, {}},
    };
    return kinds;
}

void ApplySettings(DEffectBay& effect, const EffectSettings& settings)
{
    for (const auto& [path, value] : settings) {
        // The type of the node found at the path decides how the text is read: "0.3" becomes 0.3f
        // for a float control but stays text for the other two. When a path matches none of them,
        // the settings before it have already been applied.
        if (auto* number = effect.FindNode<DControlFloatNode>(path))
            number->SetValue(std::stof(value));
        else if (auto* choice = effect.FindNode<DControlStringNode>(path))
            choice->SetValue(value);
        else if (auto* text = effect.FindNode<DStringNode>(path))
            text->SetValue(value);
        else
            throw DException("No such parameter: " + path);
    }
}

void ConnectStereo(DBay& from, DBay& to)
{
    for (unsigned channel = 0; channel < kEffectChannels; ++channel)
        DPort::Connect(from.Exports()[channel], to.Imports()[channel]);
}

EffectRig::EffectRig(std::unique_ptr<DEffectBay> effect, int blockFrames)
    : EngineRig(blockFrames), mEffect(std::move(effect))
{
    // The base class has already started the engine, so the effect joins a live tree. The
    // parameter is empty after the move, hence mEffect throughout.
    Engine().AddBay(*mEffect);
    mEffect->SetTransport(&Transport());
    ConnectStereo(Input(), *mEffect);
    ConnectStereo(*mEffect, Output());
}

EffectRig::EffectRig(std::string_view kind, const EffectSettings& settings, int blockFrames)
    : EffectRig(MakeByName(kind), blockFrames)
{
    SwitchOn();
    Set(settings);
    // So that control-rate parameters have arrived at their values.
    for (DBay* child : mEffect->ChildBays())
        if (child->Name() != mEffect->Name())
            child->Process();
}

void EffectRig::SwitchOn()
{
    mEffect->SetBypass(false);
    Settle();
}

void EffectRig::Set(const EffectSettings& settings)
{
    for (const auto& setting : settings) {
        // One setting at a time, each settled before the next is sent, so they take effect in the
        // order given.
        ApplySettings(*mEffect, {setting});
        Settle();
    }
}

float EffectRig::ValueOf(std::string_view parameter) const
{
    return mEffect->FindNode<DControlFloatNode>(parameter)->GetValue();
}

std::string EffectRig::TextOf(std::string_view parameter) const
{
    return mEffect->FindNode<DControlStringNode>(parameter)->GetValue();
}

// Plays 44100 frames and measures only the last 22050, which leaves out the effect's response to
// the onset. An amplitude of 0.01 that comes out as 0.02 gives 20 * log10(2), about 6 dB; an
// unchanged one gives 0.
float EffectRig::GainDbAt(double hertz, float amplitude)
{
    constexpr size_t kHalfSecond = 22050;
    const StereoSignal heard = Process(StereoSignal::Sine(2 * kHalfSecond, hertz, amplitude));
    return 20.0f * std::log10(AmplitudeAt(heard.Slice(kHalfSecond, kHalfSecond).left, hertz) / amplitude);
}

} // namespace marrowfen::test
