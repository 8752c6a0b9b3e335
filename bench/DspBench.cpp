// Nanoseconds a sample for the classes that the effects spend their time in, at the smallest buffer size. A tail
// ratio well above 1 would mean that a decaying signal gets caught among the denormal numbers.

#include "Bench.h"
#include "dsp/TBiquadFilter.h"
#include "dsp/TLookupTable.h"
#include "support/dsp/Processors.h"
#include "support/dsp/Signals.h"

using namespace marrowfen::bench;
using namespace marrowfen::test;
using namespace TDSP;

namespace {

constexpr unsigned kBlockSize = 128;
constexpr unsigned kBlocksPerRun = 16;
constexpr int kRuns = 101;
/// Each stretch is 4.7 s, which all together is long enough for the slowest tail to fall through every float.
constexpr int kTailStretches = 6;

using Process = std::function<void(TBuffer&)>;

double NanosecondsPerSample(const Process& process, const Signal& signal)
{
    const auto source = ToBuffer(signal);
    const auto block = TBuffer::Create(kBlockSize, kNominalSampleRate);
    const double seconds = MedianSecondsFor(kRuns, [&] {
        for (unsigned offset = 0; offset < source->GetSize(); offset += kBlockSize) {
            block->CopyRange(*source, offset, offset + kBlockSize, 0);
            process(*block);
        }
    });
    return seconds * 1e9 / source->GetSize();
}

double ReportLoud(const std::string& name, const Process& process)
{
    const double cost = NanosecondsPerSample(process, Noise(kBlockSize * kBlocksPerRun, 0.5f));
    Report("dsp_" + name + "_ns_per_sample", cost);
    return cost;
}

void ReportLoudAndTail(const Processor& processor)
{
    const double loud = ReportLoud(processor.name, processor.process);
    double worst = 0.0;
    for (int stretch = 0; stretch < kTailStretches; ++stretch)
        worst = std::max(worst, NanosecondsPerSample(processor.process, Signal(kBlockSize * kBlocksPerRun)));
    Report("dsp_" + processor.name + "_tail_ratio", worst / loud);
}

void ReportBuildingBlocks()
{
    const auto other = ToBuffer(Noise(kBlockSize));
    ReportLoud("add_scaled", [&](TBuffer& block) { block.AddScaled(*other, 0.5f); });
    ReportLoud("peak", [](TBuffer& block) { block.SetSample(block.Peak(), 0); });

    const auto table = TLookupTable::Create(*other, -1, 1, Interpolation::Linear);
    ReportLoud("lookup", [&](TBuffer& block) { table->Lookup(block); });

    TBiquadFilter left, right;
    left.SetLowpass(kNominalSampleRate, 6000, 0.65f);
    right.SetLowpass(kNominalSampleRate, 6000, 0.65f);
    ReportLoud("biquad_pair", [&](TBuffer& block) {
        other->Copy(block);
        TBiquadFilter::ProcessPair(left, block, right, *other);
    });
}

} // namespace

int main()
{
    ReportBuildingBlocks();
    for (const Processor& processor : MakeProcessors(kBlockSize))
        ReportLoudAndTail(processor);
}
