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

/// What a transform works in: a signal and then its spectrum, or else a complex signal, transformed in place. No
/// transform needs both at once, so they share the memory.
class Work {
public:
    explicit Work(int size) : mSize(size), mValues(Allocate<float>(2 * static_cast<size_t>(size) + 2)) {}

    float* Signal() const { return mValues.get(); }
    fftwf_complex* Spectrum() const { return reinterpret_cast<fftwf_complex*>(mValues.get() + mSize); }
    fftwf_complex* Complex() const { return reinterpret_cast<fftwf_complex*>(mValues.get()); }

private:
    int mSize;
    Array<float> mValues;
};

/// A size's plans, which every transform of that size runs on its own work: they only read them. They are made on work
/// laid out as the transforms' own is, so that both are aligned alike.
struct Plans {
    explicit Plans(int size)
    {
        const Work work(size);
        realForward = Own([&] { return fftwf_plan_dft_r2c_1d(size, work.Signal(), work.Spectrum(), kFlags); });
        realInverse = Own([&] { return fftwf_plan_dft_c2r_1d(size, work.Spectrum(), work.Signal(), kFlags); });
        complexForward =
            Own([&] { return fftwf_plan_dft_1d(size, work.Complex(), work.Complex(), FFTW_FORWARD, kFlags); });
        complexInverse =
            Own([&] { return fftwf_plan_dft_1d(size, work.Complex(), work.Complex(), FFTW_BACKWARD, kFlags); });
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
    explicit Setup(int size) : work(size), plans(SharedPlans(size)) {}

    Work work;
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
    const Work& work = mSetup->work;
    std::copy_n(input, GetSize(), work.Signal());
    fftwf_execute_dft_r2c(mSetup->plans->realForward.get(), work.Signal(), work.Spectrum());
    Unpack(work.Spectrum(), GetBinCount(), 1.0f / static_cast<float>(GetSize()), real, imaginary);
}

void TFourierTransformVDSP::InverseFromArrays(const float* real, const float* imaginary, float* output)
{
    const Work& work = mSetup->work;
    Pack(real, imaginary, GetBinCount(), work.Spectrum());
    fftwf_execute_dft_c2r(mSetup->plans->realInverse.get(), work.Spectrum(), work.Signal());
    std::copy_n(work.Signal(), GetSize(), output);
}

void TFourierTransformVDSP::ForwardComplex(const TComplexBuffer& input, TComplexBuffer& output)
{
    const Work& work = mSetup->work;
    Pack(input, GetSize(), work.Complex());
    fftwf_execute_dft(mSetup->plans->complexForward.get(), work.Complex(), work.Complex());
    Unpack(work.Complex(), GetSize(), 1.0f / static_cast<float>(GetSize()), output);
}

void TFourierTransformVDSP::InverseComplex(const TComplexBuffer& input, TComplexBuffer& output)
{
    const Work& work = mSetup->work;
    Pack(input, GetSize(), work.Complex());
    fftwf_execute_dft(mSetup->plans->complexInverse.get(), work.Complex(), work.Complex());
    Unpack(work.Complex(), GetSize(), 1.0f, output);
}

} // namespace TDSP
