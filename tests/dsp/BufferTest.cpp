/*
 * Checks sample buffers and the small processors built on them against values worked out by hand
 * or by a scalar formula. ToBuffer turns a list of samples into a buffer and ToSignal turns the
 * result back, so a whole signal is compared at once, mainly with exact equality. Where a class
 * can be built both by its constructor and by Create, the same cases run on both objects and must
 * give the same numbers. Edge inputs such as empty buffers, NaN and infinities sit beside the
 * ordinary ones.
 */
#include "dsp/TClipper.h"
#include "dsp/TComplexBuffer.h"
#include "dsp/TFifoBuffer.h"
#include "dsp/TLookupTable.h"
#include "support/dsp/Signals.h"
#include "support/foundation/AllocationCounter.h"

#include <cstring>
#include <gtest/gtest.h>
#include <numeric>

using namespace marrowfen::test;
using namespace TDSP;

namespace {

TEST(Buffer, KeepsItsSamplesBelowTheCapacityAndClearsFromThereOn)
{
    auto buffer = TBuffer::Create(10, 0);
    EXPECT_EQ(buffer->GetCapacity(), 12u);
    buffer->Fill(1);

    // Counting starts after Create and Fill, so only the size changes below are measured.
    // SetSize(8) stays under the capacity of 12 and keeps the ones, SetLength(12) keeps them too,
    // but SetSize(12) reaches the capacity and clears, still without allocating.
    const AllocationCounter allocations;
    buffer->SetSize(8);
    EXPECT_EQ(buffer->Minimum(), 1);
    buffer->SetLength(12);
    EXPECT_EQ(buffer->Maximum(), 1);
    buffer->SetSize(12);
    EXPECT_EQ(buffer->Peak(), 0);
    EXPECT_EQ(allocations.GetCount(), 0u);

    // Refilled with ones so that the 13 zeros expected after growing cannot be left over from the
    // clearing above.
    buffer->Fill(1);
    buffer->SetSize(13);
    EXPECT_EQ(allocations.GetCount(), 1u);
    EXPECT_EQ(ToSignal(*buffer), Signal(13));
}

TEST(Buffer, BothVariantsMatchTheArithmeticAtEveryLength)
{
    using B = TBuffer&;
    // Each case pairs a buffer operation with its result for one sample; x holds known samples
    // beforehand, so in-place operations can be modelled. Divide expects a * (1 / b) because that
    // can differ from a / b in the last bit, and the comparison is exact.
    const struct {
        const char* name;
        void (*run)(B x, B a, B b);
        float (*expected)(float x, float a, float b);
    } cases[] = {
        {"Fill", [](B x, B, B) { x.Fill(3); }, [](float, float, float) { return 3.0f; }},
        {"Add", [](B x, B a, B b) { x.Add(a, b); }, [](float, float a, float b) { return a + b; }},
        {"Subtract", [](B x, B a, B b) { x.Subtract(a, b); }, [](float, float a, float b) { return a - b; }},
        {"MultiplyInPlace", [](B x, B a, B) { x.MultiplyInPlace(a); }, [](float x, float a, float) { return x * a; }},
        {"DivideScalar", [](B x, B a, B) { x.DivideScalar(a, 4); }, [](float, float a, float) { return a / 4; }},
        {"Divide", [](B x, B a, B b) { x.Divide(a, b); }, [](float, float a, float b) { return a * (1 / b); }},
        {"ScaleOffset", [](B x, B a, B) { x.ScaleOffset(a, 2, 3); }, [](float, float a, float) { return 2 * a + 3; }},
        {"SubtractScalar", [](B x, B, B) { x.SubtractScalarInPlace(2); }, [](float x, float, float) { return x - 2; }},
        {"AddProduct", [](B x, B a, B b) { x.AddProduct(a, b); }, [](float x, float a, float b) { return x + a * b; }},
        {"AddScaled", [](B x, B a, B) { x.AddScaled(a, 3); }, [](float x, float a, float) { return x + 3 * a; }},
        {"MultiplyAdd", [](B x, B a, B b) { x.MultiplyAdd(a, x, b); },
         [](float x, float a, float b) { return a * x + b; }},
        {"Power 1", [](B x, B a, B) { x.Power(a, 1); }, [](float, float a, float) { return a * a; }},
        {"Power 3 in place", [](B x, B, B) { x.Power(x, 3); }, [](float x, float, float) { return x * x * x; }},
    };
    // The lengths cover an empty buffer, a full group of eight, one sample less than that, and 37
    // = 4 * 8 + 5, which leaves a remainder.
    for (unsigned size : {0, 1, 7, 8, 37}) {
        const Signal start = Noise(size, 1, 1), a = Noise(size, 1, 2), b = Noise(size, 1, 3);
        TBuffer plain(size, 0);
        const auto fast = TBuffer::Create(size, 0);
        for (TBuffer* buffer : {&plain, fast.get()}) {
            for (const auto& each : cases) {
                // The case before has overwritten the buffer, so x is loaded afresh for each one.
                buffer->CopyFromFloats(start.data(), size);
                each.run(*buffer, *ToBuffer(a), *ToBuffer(b));
                for (unsigned i = 0; i < size; ++i)
                    ASSERT_EQ(buffer->GetData()[i], each.expected(start[i], a[i], b[i])) << each.name << ' ' << size;
            }
            buffer->CopyFromFloats(a.data(), size);
            EXPECT_EQ(buffer->Peak(), Peak(a));
            EXPECT_NEAR(buffer->Rms(), Rms(a), 1e-6);
        }
    }
}

TEST(Buffer, RangesAndRampsTouchTheRightSamples)
{
    auto buffer = ToBuffer({1, 1, 1, 1, 1});
    buffer->RampInPlace(0, 1);
    EXPECT_EQ(ToSignal(*buffer), (Signal{0, 0.25f, 0.5f, 0.75f, 1}));
    buffer->Copy(*ToBuffer({7, 8}));
    // Gain 10, two samples, to index 3, from index 1: 0.75 + 10 * 2 = 20.75 and 1 + 10 * 3 = 31.
    // The ramp before it ended on exactly 1, its step being 1 / (5 - 1).
    buffer->MixIn(*ToBuffer({1, 2, 3}), 10, 2, 3, 1);
    EXPECT_EQ(ToSignal(*buffer), (Signal{7, 8, 0.5f, 20.75f, 31}));
    buffer->Interleave(*ToBuffer({1, 2}), *ToBuffer({3, 4}), 2);
    const int16_t values[] = {0, -16384};
    // The source sample -16384 reads as -0.5, and with gain 2 it takes the last sample from 31 to
    // 30.
    buffer->MixInInt16(values, 2, 1, 4, 1);
    EXPECT_EQ(ToSignal(*buffer), (Signal{1, 3, 2, 4, 30}));

    // A ramp over one sample has no step to divide out; it applies the start value, 2 * 0.5 = 1,
    // and the end value 9 plays no part.
    auto single = ToBuffer({2});
    single->RampInPlace(0.5f, 9);
    EXPECT_EQ(single->Peak(), 1);
}

// Only zeros of either sign are silence, however far into a long buffer the first sound lies.
TEST(Buffer, IsSilentOnlyWhenEverySampleIsZero)
{
    EXPECT_TRUE(ToBuffer({})->IsSilent());
    Signal samples(100, 0.0f);
    // Negative zero has its sign bit set, so a test for all-zero bits would wrongly report sound
    // here.
    samples[70] = -0.0f;
    EXPECT_TRUE(ToBuffer(samples)->IsSilent());
    // 1e-45f becomes the smallest subnormal float, which must count as sound and not be flushed to
    // zero; NaN must count as well.
    for (const float sound : {1e-45f, -1e-30f, NAN, INFINITY}) {
        samples[99] = sound;
        EXPECT_FALSE(ToBuffer(samples)->IsSilent()) << sound;
    }
}

TEST(Buffer, IntegerConversionsSaturateTruncateAndSilenceNaN)
{
    const Signal samples = {1, -1.5f, INFINITY, NAN, 1000.7f / 32768, -1000.7f / 32768};

    auto buffer = ToBuffer(samples);
    // The shorts are written over the floats they come from. Six shorts fill the first 12 of 24
    // bytes, so a sample must be read before the output reaches it.
    buffer->CopyToInt16(reinterpret_cast<int16_t*>(buffer->GetData()), 6);
    std::vector<int16_t> shorts(6);
    std::memcpy(shorts.data(), buffer->GetData(), 6 * sizeof(int16_t));
    EXPECT_EQ(shorts, (std::vector<int16_t>{32767, -32768, 32767, 0, 1000, -1000}));
    buffer->CopyFromInt16(shorts.data(), 6);
    EXPECT_EQ(buffer->Minimum(), -1);

    std::vector<uint8_t> bytes(12);
    ToBuffer(samples)->CopyToInt24(bytes.data(), 4);
    // Three bytes a sample, lowest first: FF FF 7F is 8388607 and 00 00 80 is -8388608.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0xFF, 0xFF, 0x7F, 0, 0, 0x80, 0xFF, 0xFF, 0x7F, 0, 0, 0}));
    buffer->SetSize(2);
    buffer->CopyFromInt24(bytes.data(), 2);
    EXPECT_EQ(ToSignal(*buffer), (Signal{8388607.0f / 8388608, -1}));

    std::vector<int32_t> longs(4);
    ToBuffer(samples)->CopyToInt32(longs.data(), 4);
    EXPECT_EQ(longs, (std::vector<int32_t>{INT32_MAX, INT32_MIN, INT32_MAX, 0}));
    buffer->CopyFromInt32(longs.data(), 2);
    // INT32_MAX comes back as exactly 1 because a float cannot hold 31 significant bits and rounds
    // up, whereas the 24-bit maximum above fits and stays just below 1.
    EXPECT_EQ(ToSignal(*buffer), (Signal{1, -1}));
}

TEST(ComplexBuffer, SquaresItselfAndMeasuresTheResult)
{
    TComplexBuffer z(1, 0);
    z.AddScalarInPlace(1, 3);
    // The factor is the object itself, so the old real part is still needed for the imaginary one:
    // (1 + 3i)² = (1 - 9) + 6i.
    z.MultiplyInPlace(z);
    EXPECT_EQ(z.GetReal().GetData()[0], -8);
    EXPECT_EQ(z.GetImaginary().GetData()[0], 6);

    TBuffer out(1, 0);
    z.Magnitude(out);
    EXPECT_FLOAT_EQ(out.Maximum(), 10);
    z.PowerDb(out);
    EXPECT_FLOAT_EQ(out.Maximum(), 20);
    // The angle of -8 + 6i lies in the second quadrant, about 2.498; the arctangent of 6 / -8
    // alone would give -0.644.
    z.Phase(out);
    EXPECT_FLOAT_EQ(out.Maximum(), 2 * std::atan(3.0f));
}

TEST(Clipper, SendsNaNToTheLowerBound)
{
    auto buffer = ToBuffer({2, -3, NAN, 0.5f});
    TClipper::Create(-1, 1)->Process(*buffer);
    EXPECT_EQ(ToSignal(*buffer), (Signal{1, -1, -1, 0.5f}));
}

TEST(LookupTable, BothVariantsInterpolateTruncateAndClamp)
{
    const auto points = ToBuffer({10, 20, 40});
    const auto inputs = ToBuffer({-1, -0.5f, 0, 0.75f, 1, 1000, -5, NAN, INFINITY, -INFINITY});
    // The points 10, 20 and 40 lie at -1, 0 and 1. Input 0.75 is position 1.75, so linear gives 20
    // + 0.75 * 20 = 35 and None drops the fraction and gives 20. Inputs out of range take the
    // nearest end, and NaN takes the first point.
    const std::pair<Interpolation, Signal> cases[] = {{Interpolation::Linear, {10, 15, 20, 35, 40, 40, 10, 10, 40, 10}},
                                                      {Interpolation::None, {10, 10, 20, 20, 40, 40, 10, 10, 40, 10}}};
    for (const auto& [mode, expected] : cases) {
        TLookupTable plain(mode);
        plain.SetTable(*points, -1, 1);
        const auto fast = TLookupTable::Create(*points, -1, 1, mode);
        for (const TLookupTable* table : {&plain, fast.get()}) {
            TBuffer out(inputs->GetSize(), 0);
            table->Lookup(*inputs, out);
            EXPECT_EQ(ToSignal(out), expected);
        }
    }
    // A single point answers for any input although its range has no width, and a table without
    // points gives 0.
    EXPECT_EQ(TLookupTable::Create(*ToBuffer({7}), 0, 0, Interpolation::Linear)->Lookup(3), 7);
    EXPECT_EQ(TLookupTable::Create(TBuffer(0, 0), 0, 1, Interpolation::Linear)->Lookup(3), 0);
}

TEST(FifoBuffer, HandsOutOnlyWholeBlocksInOrderAcrossTheWrap)
{
    const auto count = [](size_t frames, float first) {
        Signal signal(frames);
        std::iota(signal.begin(), signal.end(), first);
        return signal;
    };
    TFifoBuffer fifo(4);
    // An empty signal stands for a refused read, which no successful read here can be mistaken
    // for, since each asks for at least one frame.
    const auto read = [&](unsigned frames) {
        TBuffer out(frames, 0);
        return fifo.Read(out) ? ToSignal(out) : Signal();
    };
    fifo.Write(*ToBuffer(count(6, 1)));
    // A refused read must take nothing: six frames are held, eight are asked for, and the next
    // read still starts at 1.
    EXPECT_EQ(read(8), Signal());
    EXPECT_EQ(read(4), count(4, 1));
    fifo.Write(*ToBuffer(count(12, 7)));
    // Frames 5 and 6 were left from the first write, so this block joins two writes. Of the 14
    // frames held, 13 to 18 remain after it.
    EXPECT_EQ(read(8), count(8, 5));
    EXPECT_EQ(read(8), Signal());
    EXPECT_EQ(read(6), count(6, 13));
    EXPECT_EQ(read(1), Signal());
}

} // namespace
