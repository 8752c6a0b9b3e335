/*
 * Checks the transform, the convolver and the windows of TDSP against slow sums or tabulated
 * shapes computed apart from them. Seeded noise goes through the class under test, and its output
 * is compared sample by sample within a small tolerance. Two further tests read the heap before
 * and after making twenty objects, to show which memory is shared and which each object holds.
 */
#include "dsp/TConvolver.h"
#include "dsp/TWindow.h"
#include "support/TestEnvironment.h"
#include "support/dsp/Signals.h"

#include <complex>
#include <gtest/gtest.h>
#include <numbers>

using namespace marrowfen::test;
using namespace TDSP;

namespace {

// The reference for the convolver: a direct sum, cut to the signal's length, so the impulse's tail
// is dropped. Output starts `lag` frames late: signal {1, 2, 3} with impulse {1, 1} and lag 1
// gives {0, 1, 3}.
Signal Convolve(const Signal& signal, const Signal& impulse, size_t lag = 0)
{
    Signal result(signal.size());
    for (size_t i = lag; i < signal.size(); ++i) {
        double sum = 0;
        // `i` starts at `lag`, so the unsigned `i - lag` cannot wrap, and the bound on `k` keeps
        // the signal's index from going below zero.
        for (size_t k = 0; k < impulse.size() && k <= i - lag; ++k)
            sum += static_cast<double>(impulse[k]) * signal[i - lag - k];
        result[i] = static_cast<float>(sum);
    }
    return result;
}

// Expects the forward transform to carry the factor 1 / size, so a constant 1 gives 1 in bin 0. It
// checks as many bins as the spectrum holds, which serves half and whole spectra alike.
void ExpectSpectrumOf(const Signal& real, const Signal& imaginary, const TComplexBuffer& spectrum)
{
    const double size = static_cast<double>(real.size());
    for (unsigned k = 0; k < spectrum.GetSize(); ++k) {
        std::complex<double> sum;
        for (size_t n = 0; n < real.size(); ++n)
            sum += std::complex<double>(real[n], imaginary[n]) *
                   std::polar(1 / size, -2 * std::numbers::pi * k * n / size);
        EXPECT_NEAR(spectrum.GetReal().GetData()[k], sum.real(), 1e-6) << k;
        EXPECT_NEAR(spectrum.GetImaginary().GetData()[k], sum.imag(), 1e-6) << k;
    }
}

TEST(FourierTransform, MatchesTheDefinitionAndComesBack)
{
    for (unsigned log2Size : {1, 2, 5, 8}) {
        const auto fft = TFourierTransform::Create(log2Size);
        const unsigned size = fft->GetSize();
        const Signal real = Noise(size, 1, 1), imaginary = Noise(size, 1, 2);

        // A real signal's upper bins mirror the lower ones as conjugates, so size / 2 + 1 are
        // enough: 17 for 32 points.
        TComplexBuffer half(size / 2 + 1, 0);
        TBuffer back(size, 0);
        fft->Forward(*ToBuffer(real), half);
        ExpectSpectrumOf(real, Signal(size), half);
        fft->Inverse(half, back);
        EXPECT_LT(LargestDifference(ToSignal(back), real), 1e-6);

        TComplexBuffer whole(size, 0);
        whole.GetReal().Copy(*ToBuffer(real));
        whole.GetImaginary().Copy(*ToBuffer(imaginary));
        // Source and destination are the same buffer, so this also covers working in place, as
        // does the inverse below.
        fft->ForwardComplex(whole, whole);
        ExpectSpectrumOf(real, imaginary, whole);
        fft->InverseComplex(whole, whole);
        EXPECT_LT(LargestDifference(ToSignal(whole.GetImaginary()), imaginary), 1e-6);
    }
}

// A reverb of every layer holds a transform: each has the memory of one signal and its spectrum, and the plans of its
// size are the program's.
TEST(FourierTransform, HoldsItsWorkAloneAndSharesThePlansOfItsSize)
{
    if (!HeapIsCounted())
        GTEST_SKIP() << kHeapNotCounted;
    constexpr unsigned kLog2Size = 10, kTransforms = 20;
    // Made before the first heap reading and kept alive, so that the plans of this size are not
    // counted against the twenty.
    const auto planned = TFourierTransform::Create(kLog2Size);
    const size_t before = HeapBytes();
    std::vector<std::unique_ptr<TFourierTransform>> transforms;
    for (unsigned index = 0; index < kTransforms; ++index)
        transforms.push_back(TFourierTransform::Create(kLog2Size));
    // 1024 samples and two arrays of 513 bins are 2050 floats, or 8200 bytes; the 512 added below
    // leave room for the object itself.
    const size_t work = (2 * planned->GetSize() + 2) * sizeof(float);
    EXPECT_LT((HeapBytes() - before) / kTransforms, work + 512);
}

TEST(Convolver, MatchesDirectConvolutionInEveryForm)
{
    const struct {
        // `announced` is the block size given to Create and `block` the one really processed,
        // which may be smaller or larger. The cases with partition 0 expect no lag.
        unsigned impulse, announced, partition, block, lag;
    } cases[] = {{1, 64, 0, 64, 0},         {511, 512, 0, 512, 0},   {511, 512, 0, 100, 0},
                 {511, 512, 0, 2048, 0},    {511, 256, 0, 256, 0},   {512, 128, 0, 128, 0},
                 {700, 300, 0, 77, 0},      {511, 128, 0, 1000, 0},  {3, 1, 0, 1, 0},
                 {700, 256, 256, 256, 256}, {700, 64, 256, 64, 512}, {1500, 100, 256, 100, 512},
                 {700, 200, 256, 200, 512}, {511, 64, 0, 64, 0}};
    for (const auto& each : cases) {
        // Whole blocks, more than 3000 frames in all: blocks of 77 give 39 * 77 = 3003.
        const Signal impulse = Noise(each.impulse, 0.1f, 2), signal = Noise(each.block * (3000 / each.block + 1));
        const auto convolver = TConvolver::Create(*ToBuffer(impulse), each.announced, each.partition);
        const Signal expected = Convolve(signal, impulse, each.lag);
        // Reset runs after each pass, so the second fails if anything of the first signal is left
        // behind.
        for (int pass = 0; pass < 2; ++pass, convolver->Reset()) {
            const Signal output = ProcessInBlocks(signal, each.block, [&](TBuffer& b) { convolver->Process(b, b); });
            EXPECT_LT(LargestDifference(output, expected), 1e-5) << "case " << &each - cases << ", pass " << pass;
        }
    }
}

// A song's reverbs convolve with the same few impulses: each holds its own signal and nothing of the impulse's.
TEST(Convolver, ConvolversOfOneImpulseShareItsSpectraAndOthersHaveTheirOwn)
{
    if (!HeapIsCounted())
        GTEST_SKIP() << kHeapNotCounted;
    constexpr size_t kConvolvers = 20;
    // One transform of 1024 points, and four partitions of 256.
    for (const unsigned block : {512u, 128u}) {
        // The plans of the transform's size, which all of them share, are made beforehand.
        const auto planned = TConvolver::Create(*ToBuffer(Noise(511, 0.1f, 99)), block, 0);
        const auto bytesEach = [&](bool sameImpulse) {
            // The heap is read again while the convolvers still live, and they are freed on
            // return, so the two calls don't count each other's memory.
            const size_t before = HeapBytes();
            std::vector<std::unique_ptr<TConvolver>> convolvers;
            for (unsigned index = 0; index < kConvolvers; ++index)
                convolvers.push_back(
                    TConvolver::Create(*ToBuffer(Noise(511, 0.1f, sameImpulse ? 2 : 100 + index)), block, 0));
            return (HeapBytes() - before) / kConvolvers;
        };
        // Real and imaginary floats: 4104 bytes for one spectrum of 513 bins, 4128 for four of
        // 129.
        const size_t spectrumBytes = 2 * (block == 512 ? 513 : 4 * 129) * sizeof(float);
        const size_t shared = bytesEach(true), own = bytesEach(false);
        EXPECT_GT(own, shared + spectrumBytes) << block << " frames a block";
    }
}

TEST(Window, HasItsShapes)
{
    const std::pair<WindowType, Signal> cases[] = {
        {WindowType::Hamming, {0.08f, 0.54f, 1, 0.54f, 0.08f}},
        {WindowType::FlatTop, {0.08f, 0.77f, 1, 1, 1, 1, 0.77f, 0.08f}},
        {WindowType::Sine, {0, 0.8660254f, 0.8660254f, 0}},
        {WindowType::SineSquared, {0, 0.75f, 0.75f, 0}},
        {WindowType::OverlapHamming, {0.08f / 1.7f, 0.77f / 1.7f, 0.77f / 1.7f, 0.08f / 1.7f}},
        {WindowType::Triangle, {0.25f, 0.5f, 0.75f, 1, 1, 0.75f, 0.5f, 0.25f}},
        {static_cast<WindowType>(9), {0, 0}}};
    for (const auto& [type, shape] : cases) {
        // A buffer of ones turns into the window's own shape once the window is applied.
        const auto buffer = ToBuffer(Signal(shape.size(), 1));
        TWindow::Create(type, buffer->GetSize())->Apply(*buffer);
        EXPECT_LT(LargestDifference(ToSignal(*buffer), shape), 1e-6) << static_cast<int>(type);
    }
}

} // namespace
