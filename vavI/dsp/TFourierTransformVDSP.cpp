#include "dsp/TFourierTransformVDSP.h"

#include <algorithm>
#include <fftw3.h>
#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace TDSP {

namespace {

/// The library's planner may run on one thread at a time; running the plans needs no lock.
std::mutex& PlannerLock()
{
    static std::mutex lock;
    return lock;
}

struct DestroyPlan {
    void operator()(fftwf_plan plan) const
    {
        const std::lock_guard lock(PlannerLock());
        fftwf_destroy_plan(plan);
    }
};

using Plan = std::unique_ptr<std::remove_pointer_t<fftwf_plan>, DestroyPlan>;

struct FreeArray {
    void operator()(void* values) const { fftwf_free(values); }
};

template <typename Value>
using Array = std::unique_ptr<Value[], FreeArray>;

template <typename Value>
Array<Value> Allocate(size_t count)
{
    auto* values = static_cast<Value*>(fftwf_malloc(count * sizeof(Value)));
    if (!values)
        throw std::bad_alloc();
    return Array<Value>(values);
}

template <typename MakePlan>
Plan Own(MakePlan&& makePlan)
{
    const std::lock_guard lock(PlannerLock());
    fftwf_plan plan = makePlan();
    if (!plan)
        throw std::bad_alloc();
    return Plan(plan);
}

void Pack(const float* real, const float* imaginary, size_t count, fftwf_complex* bins)
{
    for (size_t i = 0; i < count; ++i) {
        bins[i][0] = real[i];
        bins[i][1] = imaginary[i];
    }
}

void Pack(const TComplexBuffer& source, size_t count, fftwf_complex* bins)
{
    Pack(source.GetReal().GetData(), source.GetImaginary().GetData(), count, bins);
}

void Unpack(const fftwf_complex* bins, size_t count, float scale, float* real, float* imaginary)
{
    for (size_t i = 0; i < count; ++i) {
        real[i] = bins[i][0] * scale;
        imaginary[i] = bins[i][1] * scale;
    }
}

void Unpack(const fftwf_complex* bins, size_t count, float scale, TComplexBuffer& destination)
{
    Unpack(bins, count, scale, destination.GetReal().GetData(), destination.GetImaginary().GetData());
}

/// Plans from rules alone, without timing trial runs: quick, and the same on every run.
constexpr unsigned kFlags = FFTW_ESTIMATE;

/// A size's plans, which every transform of that size runs on arrays of its own: they only read them. They are made on
/// arrays from the library's allocator, as the transforms' own are, so that both are aligned alike.
struct Plans {
    explicit Plans(int size)
    {
        const auto signal = Allocate<float>(size);
        const auto spectrum = Allocate<fftwf_complex>(size / 2 + 1);
        const auto complexInput = Allocate<fftwf_complex>(size);
        const auto complexOutput = Allocate<fftwf_complex>(size);
        realForward = Own([&] { return fftwf_plan_dft_r2c_1d(size, signal.get(), spectrum.get(), kFlags); });
        realInverse = Own([&] { return fftwf_plan_dft_c2r_1d(size, spectrum.get(), signal.get(), kFlags); });
        complexForward =
            Own([&] { return fftwf_plan_dft_1d(size, complexInput.get(), complexOutput.get(), FFTW_FORWARD, kFlags); });
        complexInverse = Own(
            [&] { return fftwf_plan_dft_1d(size, complexInput.get(), complexOutput.get(), FFTW_BACKWARD, kFlags); });
    }

    Plan realForward;
    Plan realInverse;
    Plan complexForward;
    Plan complexInverse;
};

/// One set for each size in use, for the whole program: a song's many convolvers of one size share theirs.
std::shared_ptr<const Plans> SharedPlans(int size)
{
    static std::mutex lock;
    static std::map<int, std::weak_ptr<const Plans>> shared;
    const std::lock_guard guard(lock);
    std::weak_ptr<const Plans>& entry = shared[size];
    auto plans = entry.lock();
    if (!plans) {
        plans = std::make_shared<const Plans>(size);
        entry = plans;
    }
    return plans;
}

} // namespace

struct TFourierTransformVDSP::Setup {
    explicit Setup(int size)
        : signal(Allocate<float>(size)),
          spectrum(Allocate<fftwf_complex>(size / 2 + 1)),
          complexInput(Allocate<fftwf_complex>(size)),
          complexOutput(Allocate<fftwf_complex>(size)),
          plans(SharedPlans(size))
    {
    }

    Array<float> signal;
    Array<fftwf_complex> spectrum;
    Array<fftwf_complex> complexInput;
    Array<fftwf_complex> complexOutput;
    std::shared_ptr<const Plans> plans;
};

TFourierTransformVDSP::TFourierTransformVDSP(unsigned log2Size, const std::string& name)
    : TFourierTransform(log2Size, name.empty() ? "TFourierTransformVDSP" : name),
      mSetup(std::make_unique<Setup>(static_cast<int>(GetSize())))
{
}

TFourierTransformVDSP::~TFourierTransformVDSP() = default;

void TFourierTransformVDSP::Forward(const TBuffer& input, TComplexBuffer& output)
{
    ForwardToArrays(input.GetData(), output.GetReal().GetData(), output.GetImaginary().GetData());
}

void TFourierTransformVDSP::Inverse(const TComplexBuffer& input, TBuffer& output)
{
    InverseFromArrays(input.GetReal().GetData(), input.GetImaginary().GetData(), output.GetData());
}

void TFourierTransformVDSP::ForwardToArrays(const float* input, float* real, float* imaginary)
{
    std::copy_n(input, GetSize(), mSetup->signal.get());
    fftwf_execute_dft_r2c(mSetup->plans->realForward.get(), mSetup->signal.get(), mSetup->spectrum.get());
    Unpack(mSetup->spectrum.get(), GetBinCount(), 1.0f / static_cast<float>(GetSize()), real, imaginary);
}

void TFourierTransformVDSP::InverseFromArrays(const float* real, const float* imaginary, float* output)
{
    Pack(real, imaginary, GetBinCount(), mSetup->spectrum.get());
    fftwf_execute_dft_c2r(mSetup->plans->realInverse.get(), mSetup->spectrum.get(), mSetup->signal.get());
    std::copy_n(mSetup->signal.get(), GetSize(), output);
}

void TFourierTransformVDSP::ForwardComplex(const TComplexBuffer& input, TComplexBuffer& output)
{
    Pack(input, GetSize(), mSetup->complexInput.get());
    fftwf_execute_dft(mSetup->plans->complexForward.get(), mSetup->complexInput.get(), mSetup->complexOutput.get());
    Unpack(mSetup->complexOutput.get(), GetSize(), 1.0f / static_cast<float>(GetSize()), output);
}

void TFourierTransformVDSP::InverseComplex(const TComplexBuffer& input, TComplexBuffer& output)
{
    Pack(input, GetSize(), mSetup->complexInput.get());
    fftwf_execute_dft(mSetup->plans->complexInverse.get(), mSetup->complexInput.get(), mSetup->complexOutput.get());
    Unpack(mSetup->complexOutput.get(), GetSize(), 1.0f, output);
}

} // namespace TDSP
