#pragma once

#include "dsp/SampleMath.h"
#include "dsp/TBuffer.h"

#include <vector>

namespace TDSP {

enum class Interpolation { None, Linear };

/// A function sampled at even steps over a domain. Inputs outside the domain take the nearest end; NaN takes the first.
class TLookupTable : public TDSPObject {
public:
    /// What a loop needs of a table, small enough to stay in registers. It is valid until the next SetTable.
    struct Reader {
        const float* points;
        float inverseStep;
        float offset;
        float lastPosition;

        float Position(float x) const { return ClipSample(x * inverseStep + offset, 0.0f, lastPosition); }
        float Truncated(float x) const { return points[static_cast<int>(Position(x))]; }
        float Interpolated(float x) const
        {
            const float position = Position(x);
            const int index = static_cast<int>(position);
            return points[index] + (position - static_cast<float>(index)) * (points[index + 1] - points[index]);
        }
    };

    /// A table of the fastest kind, with a copy of the source's samples.
    static std::unique_ptr<TLookupTable> Create(const TBuffer& source, float min, float max, Interpolation mode,
                                                const std::string& name = {});

    /// A table without points, which gives 0 for every input until SetTable.
    explicit TLookupTable(Interpolation mode, const std::string& name = {});

    /// Allocates only when the source has more points than any before it.
    void SetTable(const TBuffer& source, float min, float max);

    float Lookup(float x) const;
    void Lookup(TBuffer& buffer) const { Lookup(buffer, buffer); }
    /// Writes as many samples as the input holds.
    void Lookup(const TBuffer& input, TBuffer& output) const;
    virtual void LookupSamples(const float* input, float* output, size_t count) const;

    Reader GetReader() const { return mReader; }
    Interpolation GetMode() const { return mMode; }

private:
    Interpolation mMode;
    /// The last point is there twice, which spares the interpolation a bounds test.
    std::vector<float> mPoints;
    Reader mReader;
};

} // namespace TDSP
