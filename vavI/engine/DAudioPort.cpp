/*
 * Sets a port's block from a whole buffer and carries requests from a consumer's import to the
 * export that feeds it.
 */
#include "engine/DAudioPort.h"

#include "dsp/TBuffer.h"
#include "engine/DBay.h"

namespace marrowfen {

void DAudioPort::SetWholeBuffer(TDSP::TBuffer* buffer)
{
    SetBuffer(buffer, buffer ? static_cast<int>(buffer->GetSize()) : 0);
}

void DAudioPort::Request(DBlockFrames frames)
{
    // Repeating an identical request does not notify the bay again.
    if (mRequested && frames == mRequestedFrames)
        return;
    mRequested = true;
    mRequestedFrames = frames;
    if (DBay* bay = Bay())
        bay->NoteRequestChanged();
}

void DAudioPort::RequestFromSource(DBlockFrames frames) const
{
    if (DAudioPort* source = AudioSource())
        source->Request(frames);
}

} // namespace marrowfen
