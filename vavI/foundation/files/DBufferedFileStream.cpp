#include "foundation/files/DBufferedFileStream.h"

#include "foundation/DNode.h"
#include "foundation/files/DPath.h"
#include "foundation/files/DStreamBuffers.h"

namespace marrowfen {

namespace {

/// A fill that does not loop may bring nothing once, when it finds the end. After that there is nothing to bring.
constexpr int kFruitlessFills = 2;

DMessagePtr MakeWorkMessage(const std::shared_ptr<DStreamBuffers>& buffers)
{
    const auto work = [buffers] { buffers->Work(); };
    return MakeRepeatingFunctionMessage(std::make_shared<DLambdaFunctor<decltype(work)>>(work));
}

} // namespace

DBufferedFileStream::DBufferedFileStream(std::unique_ptr<DStream> inner, StreamMode mode, std::string path,
                                         DNode* filler, int64_t size, uint32_t chunk)
    : mPath(std::move(path)),
      mFiller(filler),
      mChunk(chunk),
      mBuffers(std::make_shared<DStreamBuffers>(std::move(inner), mode, size, chunk)),
      mWorkMessage(MakeWorkMessage(mBuffers))
{
}

DBufferedFileStream::~DBufferedFileStream() = default;

bool DBufferedFileStream::IsOpen() const
{
    return !mClosing && mBuffers->IsOpen();
}

bool DBufferedFileStream::Supports(StreamCapability capability) const
{
    return mBuffers->Supports(capability);
}

int64_t DBufferedFileStream::GetLength()
{
    return mBuffers->GetLength();
}

int64_t DBufferedFileStream::Read(void* destination, int64_t count)
{
    if (mClosing || count <= 0 || count > mBuffers->ReadCapacity())
        return 0;

    bool served = mBuffers->TryRead(destination, count);
    if (!served && sRealTime)
        mBuffers->MissRead(count);
    else if (!served)
        served = WaitAndRead(destination, count);

    if (!served || mBuffers->WantsFill())
        RequestWork();
    return served ? count : 0;
}

bool DBufferedFileStream::HasFailed() const
{
    return mBuffers->HasFailed();
}

// A reader that may wait does the fill itself: it need not poll, and the fill's failure becomes its own.
bool DBufferedFileStream::WaitAndRead(void* destination, int64_t count)
{
    for (int fruitless = 0; fruitless < kFruitlessFills;) {
        const int64_t before = mBuffers->Available();
        mBuffers->WorkNow(count);
        if (mBuffers->TryRead(destination, count))
            return true;
        fruitless = mBuffers->Available() > before ? 0 : fruitless + 1;
    }
    return false;
}

int64_t DBufferedFileStream::Write(const void* source, int64_t count)
{
    if (mClosing || count <= 0 || count > mBuffers->WriteCapacity())
        return 0;

    bool stored = mBuffers->TryWrite(source, count);
    if (!stored && !sRealTime) {
        mBuffers->WorkNow();
        stored = mBuffers->TryWrite(source, count);
    }
    if (!stored)
        mBuffers->MissWrite(count);
    if (mBuffers->WantsFlush())
        RequestWork();
    return count;
}

int64_t DBufferedFileStream::Seek(int64_t offset, SeekOrigin origin)
{
    return mClosing ? 0 : mBuffers->Seek(offset, origin);
}

void DBufferedFileStream::Prime(bool async, int64_t position)
{
    // A reader that comes to rest has its stream primed where it will start again, so that the start waits for nothing.
    if (IsPrimedAt(position))
        return;
    mBuffers->RequestPrime(position);
    if (async && sRealTime)
        PostWork();
    else
        mBuffers->WorkNow();
}

bool DBufferedFileStream::IsPrimedAt(int64_t position) const
{
    return mClosing || mBuffers->IsPrimedAt(position);
}

void DBufferedFileStream::Flush()
{
    if (mClosing)
        return;
    mBuffers->RequestCompletion();
    PostWork();
}

void DBufferedFileStream::SetLooping(bool looping)
{
    mBuffers->SetLooping(looping);
}

void DBufferedFileStream::Close()
{
    CloseBehindWork(false);
}

void DBufferedFileStream::DeleteWithFile()
{
    CloseBehindWork(true);
}

bool DBufferedFileStream::HasFillerLoop() const
{
    return mFiller && mFiller->Looper();
}

// Reads and writes come here in steady blocks of the audio thread, which must not wait for the tree lock to queue the
// work; the next read or write asks again, since the rings still want it.
void DBufferedFileStream::RequestWork()
{
    if (!mBuffers->ClaimWork())
        return;
    if (!HasFillerLoop())
        mBuffers->Work();
    else if (!mFiller->TrySendMessage(mFiller, mWorkMessage))
        mBuffers->ReleaseWorkClaim();
}

// A prime and the end of a take come here directly: they must not depend on an earlier message that a loop may have
// dropped.
void DBufferedFileStream::PostWork()
{
    if (HasFillerLoop())
        mFiller->SendMessage(mFiller, mWorkMessage);
    else
        mBuffers->Work();
}

void DBufferedFileStream::CloseBehindWork(bool deleteFile)
{
    if (mClosing.exchange(true))
        return;
    const auto close = [buffers = mBuffers, path = mPath, deleteFile] {
        buffers->CloseInner();
        if (deleteFile)
            DPath::Delete(path);
    };
    if (HasFillerLoop())
        mFiller->Post(close);
    else
        close();
}

} // namespace marrowfen
