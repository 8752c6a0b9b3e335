#include "dsp/TFourierTransformVDSP.h"

#include <cstdlib>
#include <kiss_fftr.h>
#include <new>
#include <vector>

namespace TDSP {

namespace {

constexpr int kForward = 0;
constexpr int kInverse = 1;

struct FreePlan {
    void operator()(void* plan) const { kiss_fft_free(plan); }
};

template <typename State>
using Plan = std::unique_ptr<State, FreePlan>;

template <typename State>
Plan<State> Own(State* plan)
{
    if (!plan)
        throw std::bad_alloc();
    return Plan<State>(plan);
}

void Pack(const TComplexBuffer& source, size_t count, kiss_fft_cpx* bins)
{
    const float* real = source.GetReal().GetData();
    const float* imaginary = source.GetImaginary().GetData();
    for (size_t i = 0; i < count; ++i)
        bins[i] = {real[i], imaginary[i]};
}

void Unpack(const kiss_fft_cpx* bins, size_t count, float scale, TComplexBuffer& destination)
{
    float* real = destination.GetReal().GetData();
    float* imaginary = destination.GetImaginary().GetData();
    for (size_t i = 0; i < count; ++i) {
        real[i] = bins[i].r * scale;
        imaginary[i] = bins[i].i * scale;
    }
}

} // namespace

struct TFourierTransformVDSP::Setup {
    explicit Setup(int size)
        : realForward(Own(kiss_fftr_alloc(size, kForward, nullptr, nullptr))),
          realInverse(Own(kiss_fftr_alloc(size, kInverse, nullptr, nullptr))),
          complexForward(Own(kiss_fft_alloc(size, kForward, nullptr, nullptr))),
          complexInverse(Own(kiss_fft_alloc(size, kInverse, nullptr, nullptr))),
          input(size),
          output(size)
    {
    }

    Plan<kiss_fftr_state> realForward;
    Plan<kiss_fftr_state> realInverse;
    Plan<kiss_fft_state> complexForward;
    Plan<kiss_fft_state> complexInverse;
    /// Two arrays, because the library allocates when it is asked to work in place.
    std::vector<kiss_fft_cpx> input;
    std::vector<kiss_fft_cpx> output;
};

TFourierTransformVDSP::TFourierTransformVDSP(unsigned log2Size, const std::string& name)
    : TFourierTransform(log2Size, name.empty() ? "TFourierTransformVDSP" : name),
      mSetup(std::make_unique<Setup>(static_cast<int>(GetSize())))
{
}

TFourierTransformVDSP::~TFourierTransformVDSP() = default;

void TFourierTransformVDSP::Forward(const TBuffer& input, TComplexBuffer& output)
{
    kiss_fftr(mSetup->realForward.get(), input.GetData(), mSetup->output.data());
    Unpack(mSetup->output.data(), GetBinCount(), 1.0f / static_cast<float>(GetSize()), output);
}

void TFourierTransformVDSP::Inverse(const TComplexBuffer& input, TBuffer& output)
{
    Pack(input, GetBinCount(), mSetup->input.data());
    kiss_fftri(mSetup->realInverse.get(), mSetup->input.data(), output.GetData());
}

void TFourierTransformVDSP::ForwardComplex(const TComplexBuffer& input, TComplexBuffer& output)
{
    Pack(input, GetSize(), mSetup->input.data());
    kiss_fft(mSetup->complexForward.get(), mSetup->input.data(), mSetup->output.data());
    Unpack(mSetup->output.data(), GetSize(), 1.0f / static_cast<float>(GetSize()), output);
}

void TFourierTransformVDSP::InverseComplex(const TComplexBuffer& input, TComplexBuffer& output)
{
    Pack(input, GetSize(), mSetup->input.data());
    kiss_fft(mSetup->complexInverse.get(), mSetup->input.data(), mSetup->output.data());
    Unpack(mSetup->output.data(), GetSize(), 1.0f, output);
}

} // namespace TDSP
