#include "engine/DAudioPort.h"

#include "dsp/TBuffer.h"

namespace marrowfen {

void DAudioPort::SetWholeBuffer(TDSP::TBuffer* buffer)
{
    SetBuffer(buffer, buffer ? static_cast<int>(buffer->GetSize()) : 0);
}

void DAudioPort::Request(int frames)
{
    mRequested = true;
    mRequestedFrames = frames;
}

void DAudioPort::RequestFromSource(int frames) const
{
    if (DAudioPort* source = AudioSource())
        source->Request(frames);
}

} // namespace marrowfen
