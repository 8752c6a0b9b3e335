/*
 * Turns a parameter's value into a control signal block by block, comparing it with the value at
 * which the last block ended. A still value is exported as one frame and a changed one as a ramp,
 * either from the bay's own buffer or from lent scratch. Init must come before Process, which does
 * nothing without a buffer.
 */
#include "engine/DControlBay.h"

#include "dsp/TBuffer.h"
#include "foundation/parameters/DControlFloatNode.h"

#include <algorithm>

namespace marrowfen {

namespace {

/// Starts at `from` and stops one step short of `to`, where the next block carries on.
void FillWithRamp(TDSP::TBuffer& buffer, float from, float to)
{
    // From 0 to 1 over 4 frames gives 0, 0.25, 0.5 and 0.75; the next block opens at 1.
    const float step = (to - from) / static_cast<float>(buffer.GetSize());
    for (unsigned index = 0; index < buffer.GetSize(); ++index)
        buffer.SetSample(from + static_cast<float>(index) * step, index);
}

} // namespace

DControlBay::DControlBay(std::string_view name, float value)
    : DBay(name), mValue(MakeChild<DControlFloatNode>(name, 0.0f, 1.0f, value, kUnitsPlain))
{
    AddPort(mExport);
}

// The copy gets a value node of its own but no buffer, scratch or one-frame mode, so it needs its
// own Init.
DControlBay::DControlBay(const DControlBay& other)
    : DBay(other),
      mValue(MakeChild<DControlFloatNode>(*other.mValue)),
      mExport(other.mExport),
      mLastValue(other.mLastValue)
{
    AddPort(mExport);
}

DControlBay::~DControlBay() = default;

std::unique_ptr<DNode> DControlBay::Clone() const
{
    return std::make_unique<DControlBay>(*this);
}

float DControlBay::GetValue() const
{
    return mValue->GetValue();
}

void DControlBay::SetValue(float value)
{
    mValue->SetValue(value);
}

void DControlBay::Init(const DMessagePtr& settings)
{
    Release();
    const auto engine = DEngineSettings::From(settings);
    mLastValue = GetValue();
    mBuffer = TDSP::TBuffer::Create(mHoldsOneFrame ? 1 : engine.maxFrames, engine.sampleRate);
    mBuffer->Fill(mLastValue);
    mHoldsLastValue = true;
}

void DControlBay::Release()
{
    // The port lets go of the buffer before it is freed, so that it never points at freed memory.
    mExport.SetBuffer(nullptr, 0);
    mBuffer.reset();
}

void DControlBay::Process()
{
    if (!mBuffer || mBuffer->GetSize() == 0)
        return;
    if (mHoldsOneFrame)
        return ProcessInOneFrame();
    // A device may run blocks shorter than the tree was set up for, and a ramp must end with the block.
    if (const auto frames = static_cast<unsigned>(std::max(mExport.RequestedFrames(), 0));
        mExport.IsRequested() && frames > 0 && frames != mBuffer->GetSize()) {
        // At a new length the old samples can't stand for a held value, so a still block fills the
        // buffer again.
        mBuffer->SetLength(frames);
        mHoldsLastValue = false;
    }

    const float value = GetValue();
    const bool moved = value != mLastValue;
    if (moved)
        FillWithRamp(*mBuffer, mLastValue, value);
    else if (!mHoldsLastValue)
        mBuffer->Fill(value);
    mLastValue = value;
    // A ramp leaves mixed samples behind. For values 0.2, 0.8, 0.8, 0.8 the blocks after the first
    // ramp, fill, and then write nothing.
    mHoldsLastValue = !moved;

    if (mExport.IsRequested())
        mExport.SetBuffer(mBuffer.get(), moved ? mExport.RequestedFrames() : 1);
}

void DControlBay::ProcessInOneFrame()
{
    const float value = GetValue();
    // Written even when a ramp goes out, so that the single frame matches the value once it stands
    // still.
    mBuffer->SetSample(value, 0);
    const int frames = mExport.RequestedFrames();
    TDSP::TBuffer* ramp = nullptr;
    // If any of these fails, the single frame goes out and the value steps at once.
    if (value != mLastValue && mScratch && mExport.IsRequested() && frames > 0) {
        ramp = &mScratch->Take(static_cast<unsigned>(frames), mBuffer->GetSampleRate());
        FillWithRamp(*ramp, mLastValue, value);
    }
    mLastValue = value;
    if (mExport.IsRequested())
        mExport.SetBuffer(ramp ? ramp : mBuffer.get(), ramp ? frames : 1);
}

void DControlBay::CatchUp()
{
    // Moving the start of the next ramp to the present value leaves nothing to ramp.
    mLastValue = GetValue();
    mHoldsLastValue = false;
}

void DControlBay::OnPortConnected(DPort* other)
{
    // A boundary port hands the news of a link back upstream, so the other port may be our own.
    const auto* parameter = dynamic_cast<const DControlPort*>(other);
    if (!parameter || parameter == &mExport)
        return;

    mValue->SetMinimum(parameter->Minimum());
    mValue->SetMaximum(parameter->Maximum());
    mValue->SetValue(parameter->Default());
    // Linking thus causes no ramp from the value held before.
    mLastValue = GetValue();
    mHoldsLastValue = false;

    const std::string& units = parameter->Units();
    mValue->SetUnits(units);
    // Other units leave the scale as it was.
    if (units == kUnitsGain)
        mValue->SetScale(ParameterScale::SplitLogarithmic);
    else if (units == kUnitsHertz || units == kUnitsDrive)
        mValue->SetScale(ParameterScale::Logarithmic);
}

} // namespace marrowfen
