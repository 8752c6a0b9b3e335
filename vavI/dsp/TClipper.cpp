/*
 * Clips sample by sample with bounds that arrive as arguments, so the one loop serves both the
 * stored range and a range given for a single call.
 */
#include "dsp/TClipper.h"

#include "dsp/Processor.h"
#include "dsp/SampleLoops.h"
#include "dsp/SampleMath.h"

namespace TDSP {

std::unique_ptr<TClipper> TClipper::Create(float low, float high, const std::string& name)
{
    ProcessorType();
    return std::make_unique<TClipper>(low, high, name);
}

TClipper::TClipper(float low, float high, const std::string& name)
    : TDSPObject(name, "TClipper"), mLow(low), mHigh(high)
{
}

void TClipper::Process(const TBuffer& input, TBuffer& output, float low, float high) const
{
    // The input sets the length; the output must hold as many samples.
    MapSamples(
        output.GetData(), input.GetSize(), [=](float x) { return ClipSample(x, low, high); }, input.GetData());
}

} // namespace TDSP
