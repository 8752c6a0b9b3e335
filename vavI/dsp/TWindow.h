#pragma once

#include "dsp/TBuffer.h"

namespace TDSP {

enum class WindowType {
    Hamming,
    /// Flat in the middle half, with the ends of a Hamming window.
    FlatTop,
    Sine,
    SineSquared,
    /// Sums to 1 when overlapped at a quarter of its length.
    OverlapHamming,
    Triangle
};

/// A window shape of at least two samples.
class TWindow : public TDSPObject {
public:
    static std::unique_ptr<TWindow> Create(WindowType type, unsigned length, const std::string& name = {});

    TWindow(WindowType type, unsigned length, const std::string& name = {});

    /// The buffer must not be longer than the window.
    void Apply(TBuffer& buffer) const { buffer.MultiplyInPlace(*mWindow); }
    const TBuffer& GetShape() const { return *mWindow; }

private:
    std::unique_ptr<TBuffer> mWindow;
};

} // namespace TDSP
