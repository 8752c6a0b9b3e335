/*
 * Test bays for the ends and the middle of an audio graph: one plays a signal from memory, one
 * records what reaches it, one passes audio through, and one runs a function given to it. Requests
 * for a block length start at the recording bay and go upstream through PropagateRequest. Process
 * then sends audio back the other way, as buffers set on output ports and read at the inputs.
 */
#include "support/engine/SignalBays.h"

#include "dsp/TBuffer.h"
#include "foundation/AudioThreadRules.h"

#include <algorithm>

namespace marrowfen::test {

namespace {

constexpr int64_t kLastOrderKey = int64_t{1} << 40;

// Adds exactly `frames` samples whatever the port holds, so both channels stay equally long. The
// resize fills with zeros: if 256 are asked for and 100 arrive, the last 156 stay silent.
void AppendBlock(std::vector<float>& samples, const DAudioPort& port, int frames)
{
    // What the test keeps is no part of the program, and may grow as it likes.
    const DAudioTransition testsOwnRecording;
    const size_t start = samples.size();
    samples.resize(start + frames);
    if (port.HasData())
        port.ReadBuffer()->CopyToFloats(&samples[start], std::min(frames, port.ReadFrameCount()));
}

} // namespace

SignalSourceBay::SignalSourceBay(std::string_view name, StereoSignal signal, bool looped)
    : DBay(name), mSignal(std::move(signal)), mLooped(looped)
{
    AddPort(left);
    AddPort(right);
}

SignalSourceBay::~SignalSourceBay() = default;

void SignalSourceBay::Play(StereoSignal signal, bool looped)
{
    mSignal = std::move(signal);
    mPosition = 0;
    mLooped = looped;
}

void SignalSourceBay::Init(const DMessagePtr& settings)
{
    // The ports must let go of the old buffers before the assignments below replace them.
    Release();
    const auto engine = DEngineSettings::From(settings);
    mLeftBuffer = TDSP::TBuffer::Create(engine.maxFrames, engine.sampleRate);
    mRightBuffer = TDSP::TBuffer::Create(engine.maxFrames, engine.sampleRate);
}

void SignalSourceBay::Release()
{
    left.SetBuffer(nullptr, 0);
    right.SetBuffer(nullptr, 0);
}

void SignalSourceBay::Process()
{
    // As a bay that works at the length of the block, which may be shorter than the tree was set up for.
    if (left.IsRequested() && left.RequestedFrames() > 0) {
        mLeftBuffer->SetLength(static_cast<unsigned>(left.RequestedFrames()));
        mRightBuffer->SetLength(mLeftBuffer->GetSize());
    }
    const unsigned frames = mLeftBuffer->GetSize();
    for (unsigned frame = 0; frame < frames; ++frame, ++mPosition) {
        // Wrapping comes before the read: three looped frames play as 0, 1, 2, 0. An empty signal
        // still fails the test below, and gives silence.
        if (mLooped && mPosition >= mSignal.Frames())
            mPosition = 0;
        const bool playing = mPosition < mSignal.Frames();
        mLeftBuffer->SetSample(playing ? mSignal.left[mPosition] : 0.0f, frame);
        mRightBuffer->SetSample(playing ? mSignal.right[mPosition] : 0.0f, frame);
    }
    // An idle source offers zero frames, though its position has already moved on.
    left.SetBuffer(mLeftBuffer.get(), mIdle ? 0 : static_cast<int>(frames));
    right.SetBuffer(mRightBuffer.get(), mIdle ? 0 : static_cast<int>(frames));
}

CaptureDriverBay::CaptureDriverBay(std::string_view name) : DDriverBay(name)
{
    AddPort(left);
    AddPort(right);
}

void CaptureDriverBay::SetDeviceFrames(int frames)
{
    mDeviceFrames = frames;
    mBlockFrames = BlockFrames();
}

void CaptureDriverBay::Init(const DMessagePtr&)
{
    SetDeviceFrames(mDeviceFrames);
}

void CaptureDriverBay::PropagateRequest()
{
    left.RequestFromSource(DBlockFrames(mBlockFrames));
    right.RequestFromSource(DBlockFrames(mBlockFrames));
}

void CaptureDriverBay::Process()
{
    // Without a capture nothing is kept, but PropagateRequest still asks the sources for blocks.
    if (!capture)
        return;
    AppendBlock(capture->left, left, BlockFrames());
    AppendBlock(capture->right, right, BlockFrames());
}

ThroughBay::ThroughBay(std::string_view name) : DBay(name)
{
    AddPort(in);
    AddPort(out);
}

void ThroughBay::PropagateRequest()
{
    // Counts calls that find no request on the output too.
    ++asked;
    if (out.IsRequested())
        in.RequestFromSource(out.RequestedBlock());
}

void ThroughBay::Process()
{
    // Hands on the input's own buffer, without a copy.
    out.SetBuffer(in.ReadBuffer(), out.IsRequested() ? in.ReadFrameCount() : 0);
}

FunctionBay::FunctionBay(std::string_view name, std::function<void()> process)
    : DBay(name), mProcess(std::move(process))
{
    SetOrderKey(kLastOrderKey);
}

} // namespace marrowfen::test
