/*
 * Computes the chosen shape point by point, once, when the window is made; the flat top and the
 * overlap shape are built from the Hamming function.
 */
#include "dsp/TWindow.h"

#include "dsp/SampleMath.h"

#include <numbers>

namespace TDSP {

namespace {

double Hamming(unsigned n, double length)
{
    // The first point is set apart because a length of 1 would divide 0 by 0.
    const double cycles = n == 0 ? 0.0 : n / (length - 1.0);
    return 0.54 - 0.46 * std::cos(2.0 * std::numbers::pi * cycles);
}

double Sine(unsigned n, unsigned length)
{
    // Rises from 0 to 1 and back to 0 at the last point, and needs a length of at least 2.
    return std::sin(std::numbers::pi * n / (length - 1));
}

// Splits a Hamming window of half the length around a plateau of 1. For a length of 8, points 0
// and 1 rise, 2 to 5 are 1, and 6 and 7 fall.
double FlatTop(unsigned n, unsigned length)
{
    const unsigned quarter = length / 4;
    const unsigned half = length / 2;
    if (n < quarter)
        return Hamming(n, 0.5 * length);
    if (n >= half + quarter && n < 2 * half)
        return Hamming(n - half, 0.5 * length);
    return 1.0;
}

// Divides by the sum of the four points a quarter length apart, so that windows overlapped at that
// hop add up to 1 when the length is a multiple of 4.
double OverlapHamming(unsigned n, unsigned length)
{
    constexpr unsigned kOverlaps = 4;
    double sum = 0.0;
    for (unsigned hop = 0; hop < kOverlaps; ++hop)
        sum += Hamming((n + hop * (length / kOverlaps)) % length, length);
    return Hamming(n, length) / sum;
}

double Triangle(unsigned n, unsigned length)
{
    const unsigned half = length / 2;
    // A length of 8 gives 0.25, 0.5, 0.75, 1, 1, 0.75, 0.5, 0.25: the peak comes twice and no
    // point is 0.
    return (n < half ? n + 1 : 2 * half - n) * 2.0 / length;
}

double ShapeAt(WindowType type, unsigned n, unsigned length)
{
    switch (type) {
    case WindowType::Hamming:
        return Hamming(n, length);
    case WindowType::FlatTop:
        return FlatTop(n, length);
    case WindowType::Sine:
        return Sine(n, length);
    case WindowType::SineSquared:
        return Sine(n, length) * Sine(n, length);
    case WindowType::OverlapHamming:
        return OverlapHamming(n, length);
    case WindowType::Triangle:
        return Triangle(n, length);
    }
    return 0.0;
}

} // namespace

std::unique_ptr<TWindow> TWindow::Create(WindowType type, unsigned length, const std::string& name)
{
    return std::make_unique<TWindow>(type, length, name);
}

TWindow::TWindow(WindowType type, unsigned length, const std::string& name)
    : TDSPObject(name, "TWindow"), mWindow(TBuffer::Create(length, kNominalSampleRate, "Window Buffer"))
{
    for (unsigned n = 0; n < length; ++n)
        mWindow->SetSample(static_cast<float>(ShapeAt(type, n, length)), n);
}

} // namespace TDSP
