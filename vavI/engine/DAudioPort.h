#pragma once

#include "engine/DBlockFrames.h"
#include "engine/DPort.h"

namespace TDSP {
class TBuffer;
}

namespace marrowfen {

/// A port that points at one block of samples, which it does not own.
///
///     void Process() override
///     {
///         if (!mOut.IsRequested() || !mIn.HasData())
///             return mOut.SetBuffer(nullptr, 0);
///         mWork->MultiplyScalar(*mIn.ReadBuffer(), 0.5f);
///         mOut.SetBuffer(mWork.get(), mIn.ReadFrameCount());
///     }
class DAudioPort : public DPort {
public:
    DAudioPort(std::string_view name, PortDirection direction) : DPort(name, direction, PortKind::Audio) {}
    DAudioPort(const DAudioPort& other) : DPort(other) {}

    /// What the port itself offers.
    virtual int FrameCount() const { return mFrameCount; }
    virtual TDSP::TBuffer* Buffer() const { return mBuffer; }

    /// Publishes a block on an export, or gives an import what it reads while it is unconnected.
    void SetBuffer(TDSP::TBuffer* buffer, int frames)
    {
        mBuffer = buffer;
        mFrameCount = frames;
    }
    /// The whole of a buffer, or nothing for null.
    void SetWholeBuffer(TDSP::TBuffer* buffer);

    /// What an import reads: its source's block, or its own while unconnected. The samples are the source's, and
    /// other consumers read them too.
    TDSP::TBuffer* ReadBuffer() const { return Source() ? AudioSource()->Buffer() : mBuffer; }
    int ReadFrameCount() const { return Source() ? AudioSource()->FrameCount() : mFrameCount; }
    /// A null buffer or a count of 0 means that there is no signal in this block.
    bool HasData() const { return ReadBuffer() && ReadFrameCount() > 0; }

    /// Marks an export as wanted, for blocks of the length that `frames` gives. The mark stays until the port loses a
    /// link.
    virtual void Request(DBlockFrames frames);
    /// Passes a request to an import's source, if it has one.
    void RequestFromSource(DBlockFrames frames) const;
    bool IsRequested() const { return mRequested; }
    /// The length of this block, as the driver that asked gives it.
    int RequestedFrames() const { return mRequestedFrames.Frames(); }
    /// For passing the request on to the sources that the export needs.
    DBlockFrames RequestedBlock() const { return mRequestedFrames; }
    /// Keeps the mark, which asks for 0 frames until the port is asked again.
    void ForgetRequestedLength() { mRequestedFrames = {}; }

    DAudioPort* AudioSource() const { return static_cast<DAudioPort*>(Source()); }

    void Disconnected(DPort* /*other*/) override { mRequested = false; }

private:
    TDSP::TBuffer* mBuffer = nullptr;
    int mFrameCount = 0;
    DBlockFrames mRequestedFrames;
    bool mRequested = false;
};

} // namespace marrowfen
