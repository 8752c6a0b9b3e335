/*
 * Drives the engine from a thread of its own and writes the resulting mix to an audio file. Run
 * starts the thread, Render computes block after block until the transport stops or mStopped is
 * set, and Process hands the samples to Write. The thread then runs the engine's message loop and
 * finally reports the outcome to the root node.
 */
#include "engine/DAudioFileDriverBay.h"

#include "dsp/TBuffer.h"
#include "engine/DLooperBay.h"
#include "engine/EngineMessages.h"
#include "engine/transport/DTransportNode.h"
#include "foundation/AudioThreadRules.h"
#include "foundation/ScopeGuard.h"
#include "foundation/files/DAudioFile.h"
#include "foundation/files/DBufferedFileStream.h"

#include <algorithm>

namespace marrowfen {

namespace {

/// The render pauses for a millisecond this often, so that it leaves the other threads some time.
constexpr int kBlocksPerPause = 10;

DMessagePtr MakeErrorNotice()
{
    return MakeMessage(
        kMsgShowMessage,
        {{kKeyTitle, "Unexpected Error"},
         {kKeyContents, "An error occurred during mix down.  Please save and quit before trying again."}});
}

} // namespace

DAudioFileDriverBay::DAudioFileDriverBay(std::string_view name) : DDriverBay(name)
{
    AddPort(mMixLeft);
    AddPort(mMixRight);
}

DAudioFileDriverBay::~DAudioFileDriverBay()
{
    JoinThread();
}

void DAudioFileDriverBay::Run()
{
    // JoinThread leaves mStopped true, so the flag must be cleared after it and before the new
    // thread starts.
    JoinThread();
    mFramesWritten = 0;
    mRestBlocks = 0;
    mStopped = false;
    mThread = std::make_unique<DThread>("wave out", [this] { MixdownThread(); });
}

void DAudioFileDriverBay::Stop()
{
    JoinThread();
    if (DLooperBay* root = GetLooperBay(); root && root->IsRunning())
        root->StopAudio();
}

void DAudioFileDriverBay::JoinThread()
{
    // The flag has to go up before the thread is given up, since it is what makes the render loop
    // leave early.
    mStopped = true;
    mThread.reset();
}

void DAudioFileDriverBay::MixdownThread()
{
    // Cancelled is the outcome unless the render and the message loop both return without an
    // exception and without a stop.
    int32_t outcome = kMsgMixdownCancelled;
    try {
        Render();
        GetLooperBay()->RunMessageLoop();
        if (!mStopped)
            outcome = kMsgMixdownFinished;
    } catch (...) {
        DException::Log(DException::FromCurrent());
        SendMessage(FindRoot(), MakeErrorNotice());
    }
    mStopped = true;
    SendMessage(FindRoot(), MakeMessage(outcome));
}

void DAudioFileDriverBay::Render()
{
    DLooperBay* root = GetLooperBay();
    if (!root || !mTransport)
        throw DException("The mix-down needs an engine and a transport.");

    // Here nobody is listening, so the layers' streams had better wait for the disk than skip.
    const DOfflineRender offline;
    DBufferedFileStream::sRealTime = false;
    const ScopeGuard backToRealTime([] { DBufferedFileStream::sRealTime = true; });

    ScheduleRequestPass();
    mTransport->SetSamplePosition(0);
    // A looping transport would not reach its end, and the render waits for that.
    mTransport->SetLoop(false);
    mTransport->Play();

    for (int64_t block = 0; !mStopped; ++block) {
        ProcessBlock();
        if (!root->IsRunning())
            throw DException("The engine stopped during the mix-down.");
        if (block % kBlocksPerPause == 0)
            DThread::Sleep(1);
        if (mTransport->IsStopped())
            break;
    }
}

void DAudioFileDriverBay::Init(const DMessagePtr& settings)
{
    mBlockFrames = DEngineSettings::From(settings).maxFrames;
}

void DAudioFileDriverBay::PropagateRequest()
{
    mMixLeft.RequestFromSource(DBlockFrames(mBlockFrames));
    mMixRight.RequestFromSource(DBlockFrames(mBlockFrames));
}

void DAudioFileDriverBay::Process()
{
    const TDSP::TBuffer* left = mMixLeft.ReadBuffer();
    const TDSP::TBuffer* right = mMixRight.ReadBuffer();
    if (!mAudioFile || !left || !right)
        return;

    // Blocks without a signal are left off both ends of the file. In between they are a rest, which must keep its
    // length.
    if (!mMixLeft.HasData()) {
        // Before the first written frame, blocks without a signal are not counted, so the file
        // starts with sound.
        if (mFramesWritten > 0)
            ++mRestBlocks;
        return;
    }
    // Rests are written only once a signal follows. Three empty blocks between two sounding ones
    // become three blocks of silence, while three at the end are never written.
    for (; mRestBlocks > 0; --mRestBlocks) {
        const TDSP::TBuffer& silence = *GetLooperBay()->GetZeroBuffer();
        Write(silence, silence, mBlockFrames);
    }
    Write(*left, *right, mMixLeft.ReadFrameCount());
}

void DAudioFileDriverBay::Write(const TDSP::TBuffer& left, const TDSP::TBuffer& right, int64_t frames)
{
    frames = std::min<int64_t>(frames, std::min(left.GetSize(), right.GetSize()));
    // With a limit of 1000 and 900 frames written, a block of 256 is cut to 100. Later blocks come
    // to 0 and are skipped without an error.
    if (mFrameLimit > 0)
        frames = std::min(frames, mFrameLimit - mFramesWritten);
    if (frames <= 0)
        return;

    if (mAudioFile->Write(left.GetData(), right.GetData(), static_cast<uint32_t>(frames)) < frames)
        throw DException("The mix could not be written to its file.");
    mFramesWritten += frames;
}

} // namespace marrowfen
