/*
 * Shared base work of the audio file writers: closing once, replacing old contents, checked writes
 * and interleaving.
 */
#include "audiofiles/DAudioFileWriter.h"

#include "foundation/DException.h"
#include "foundation/files/DStream.h"

#include <utility>

namespace marrowfen {

void DAudioFileWriter::Close()
{
    // Marked closed before Finish runs, so a Finish that throws is not tried again by the
    // destructor.
    if (!std::exchange(mClosed, true))
        Finish();
}

// For destructors, which must not throw: a failure is only logged.
void DAudioFileWriter::CloseQuietly() noexcept
{
    try {
        Close();
    } catch (...) {
        DException::Log(DException::FromCurrent());
    }
}

void DAudioFileWriter::StartOver()
{
    mStream->Rewind();
    if (mStream->GetLength() > 0 && !mStream->Truncate())
        throw DException("Could not replace the file " + mStream->GetPath());
}

void DAudioFileWriter::WriteAll(const void* bytes, int64_t count)
{
    if (count > 0 && mStream->Write(bytes, count) != count)
        throw DException("File Write Failed.");
}

// Mono returns the caller's own buffer and ignores the right channel. Otherwise the result lives
// in mInterleaved and is valid until the next call.
std::span<const float> DAudioFileWriter::Interleave(const float* left, const float* right, uint32_t frames)
{
    if (mChannels == 1)
        return {left, frames};
    mInterleaved.resize(size_t{frames} * 2);
    for (size_t frame = 0; frame < frames; ++frame) {
        mInterleaved[2 * frame] = left[frame];
        mInterleaved[2 * frame + 1] = right[frame];
    }
    return mInterleaved;
}

} // namespace marrowfen
