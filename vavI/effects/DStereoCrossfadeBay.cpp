/*
 * Mixes two stereo inputs into one stereo output, with the cosine and the sine of one angle as
 * gains. A request on either output goes on to the four imports, and Process then fills both sides
 * with the frame count of that same request. Init has to come first, as a side without a mix
 * buffer is skipped.
 */
#include "effects/DStereoCrossfadeBay.h"

#include "dsp/TBuffer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace marrowfen {

namespace {

// Frames beyond the input's count keep what the mix held, so a short input is silent there.
void MixIn(TDSP::TBuffer& mix, const DAudioPort& input, double gain)
{
    if (input.HasData())
        mix.AddScaledRange(*input.ReadBuffer(), static_cast<float>(gain),
                           std::min(mix.GetSize(), static_cast<unsigned>(input.ReadFrameCount())));
}

} // namespace

DStereoCrossfadeBay::Side::Side(const std::string& name)
    : a(name + "A", PortDirection::Import), b(name + "B", PortDirection::Import), output(name, PortDirection::Export)
{
}

DStereoCrossfadeBay::DStereoCrossfadeBay(std::string_view name) : DBay(name), mSides{Side("Left"), Side("Right")}
{
    // Ports are added in the order LeftA, RightA, LeftB, RightB, Left, Right.
    for (DAudioPort Side::*port : {&Side::a, &Side::b, &Side::output})
        for (Side& side : mSides)
            AddPort(side.*port);
    AddChild(mFade);
}

DStereoCrossfadeBay::~DStereoCrossfadeBay() = default;

void DStereoCrossfadeBay::Init(const DMessagePtr& settings)
{
    Release();
    const auto engine = DEngineSettings::From(settings);
    for (Side& side : mSides)
        side.mix = TDSP::TBuffer::Create(engine.maxFrames, engine.sampleRate);
}

void DStereoCrossfadeBay::Release()
{
    for (Side& side : mSides) {
        // The port was given a raw pointer to the mix, so it lets go before the buffer does.
        side.output.SetBuffer(nullptr, 0);
        side.mix.reset();
    }
}

const DAudioPort* DStereoCrossfadeBay::RequestedOutput() const
{
    // If both outputs are requested, the left one's block counts for both sides.
    for (const Side& side : mSides)
        if (side.output.IsRequested())
            return &side.output;
    return nullptr;
}

int DStereoCrossfadeBay::RequestedFrames() const
{
    const DAudioPort* output = RequestedOutput();
    return output ? output->RequestedFrames() : 0;
}

void DStereoCrossfadeBay::PropagateRequest()
{
    const DAudioPort* output = RequestedOutput();
    if (!output)
        return;
    for (const Side& side : mSides) {
        side.a.RequestFromSource(output->RequestedBlock());
        side.b.RequestFromSource(output->RequestedBlock());
    }
}

void DStereoCrossfadeBay::Process()
{
    const int frames = RequestedFrames();
    // A fade of 0 gives gains of 1 and 0; 0.5 gives an angle of pi/4 and about 0.707 for both,
    // whose squares add up to 1.
    const double angle = mFade.GetValue() * std::numbers::pi / 2;
    for (Side& side : mSides) {
        if (!side.mix)
            continue;
        side.mix->SetLength(frames);
        // MixIn only adds, so the last block has to be wiped first.
        side.mix->Clear();
        MixIn(*side.mix, side.a, std::cos(angle));
        MixIn(*side.mix, side.b, std::sin(angle));
        side.output.SetBuffer(side.mix.get(), frames);
    }
}

} // namespace marrowfen
