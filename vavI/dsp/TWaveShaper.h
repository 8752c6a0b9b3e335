#pragma once

#include "dsp/TBiquadFilter.h"
#include "dsp/TFirstOrderFilter.h"

#include <array>
#include <memory>

namespace TDSP {

/// The base of the non-linear processors: an antialias lowpass, a transfer curve and a DC blocker, which inverts the
/// polarity. Buffers carry their sample rate; a drive buffer holds one gain for each sample.
class TWaveShaper : public TDSPObject {
public:
    void Reset() override;
    /// Whether what the filters remember is quiet (see kQuietLevel) and so is what the curve makes of silence, so that
    /// after a Reset silence would give silence, hardly different from what it gives now.
    virtual bool IsAtRest() const;

    /// Takes up the curve, which spans the inputs from `curveMin` to `curveMax`. Shapers of one curve share a table of
    /// it, which no one changes.
    void SetCurve(const TBuffer& curve, float curveMin, float curveMax);

    virtual float ProcessSample(float x);
    virtual void ProcessInPlace(TBuffer& buffer);
    virtual void Process(const TBuffer& input, TBuffer& output);
    virtual float ProcessSampleDriven(float x, float drive);
    virtual void ProcessDrivenInPlace(TBuffer& buffer, const TBuffer& drive);
    virtual void ProcessDriven(const TBuffer& input, const TBuffer& drive, TBuffer& output);

protected:
    static constexpr float kDCBlockerFrequency = 50.0f;
    static constexpr float kAntialiasQ = 0.7f;

    /// The cutoff is a fraction of the sample rate. A kind without a curve of its own gives 0 wherever it would read
    /// one.
    TWaveShaper(float antialiasCutoff, const std::string& name, const char* className);

    /// The three stages, whatever a subclass has made of the public operations.
    void Shape(const TBuffer& input, TBuffer& output);
    /// Shape in several shapers, each on its own buffers, all of one length, in one loop: every filter waits for its
    /// own previous sample, so the shapers share the waiting. An output may be its input.
    template <size_t kCount>
    static void ShapeSome(const std::array<TWaveShaper*, kCount>& shapers,
                          const std::array<const TBuffer*, kCount>& inputs,
                          const std::array<TBuffer*, kCount>& outputs);

    TBiquadFilter mAntialias{"antialias"};
    TFirstOrderFilter mDCBlocker{"DCBlocker"};

private:
    std::shared_ptr<const TLookupTable> mTable;
};

} // namespace TDSP
