#pragma once

#include "backing/rewire/DReWireLibrary.h"
#include "foundation/DException.h"
#include "foundation/DLock.h"
#include "foundation/DSemaphore.h"
#include "foundation/parameters/DPublished.h"

#include <span>
#include <vector>

namespace TDSP {
class TBuffer;
}

namespace marrowfen {

class DThread;

/// One device could not be opened; the others play.
class DReWireDeviceOpenException : public DException {
public:
    using DException::DException;
};

/// The mixer itself could not be opened.
class DCriticalReWireException : public DException {
public:
    using DException::DException;
};

/// The process's one ReWire mixer: the library, its devices, and the buffers that they all render into.
class DReWireMixer {
public:
    static DReWireMixer& Instance();
    ~DReWireMixer();

    // These may wait, so they are not for the audio thread.

    void Open(int maxFrames, const std::string& library);
    bool CanClose();
    /// After a refusal it may be tried again.
    bool Close();
    /// Makes room for blocks of that size.
    void Reserve(int maxFrames);

    // Any thread.

    /// Whether the last Open succeeded.
    bool IsAvailable() const { return mAvailable; }
    /// Whether it drives devices, as BeginBlock asks.
    bool IsRunning() const { return mRunning; }
    /// By device index.
    std::vector<std::string> DeviceNames() const { return mNames.Copy(); }

    /// Never waits. When it gives true the calls below may be made, until EndBlock, and the mixer stays open.
    bool BeginBlock(int frames);
    void EndBlock() { mDriveLock.Unlock(); }

    int DeviceCount() const { return static_cast<int>(mDevices.size()); }
    /// The caller fills in the transport's part before it drives a device.
    ReWireDriveInput& Input() { return mInput; }
    /// False for a device that is not open.
    bool Drive(int device, bool wantsAudio);
    /// What the device driven last asked for, and what it rendered: null for a channel that it left out.
    std::span<const ReWireEvent> Events() const;
    int ChannelCount() const { return static_cast<int>(mChannels.size()); }
    const TDSP::TBuffer* RenderedChannel(int channel) const;

private:
    struct Device {
        ReWireHandle handle = nullptr;
        int channelCount = 0;
        int eventCount = 0;
        ReWireChannelSet channels;
    };

    DReWireMixer();

    int OpenLibrary(int maxFrames, const std::string& library);
    Device OpenDevice(int index, std::string& name);
    void MakeBlocks(int maxFrames);
    void MakeChannels(int count, int frames);
    void IdleThread();
    void StopDriving();
    void CloseDevices();
    bool LibraryMayClose();
    void Forget();

    DLock mLifeLock;  ///< Held while opening or closing.
    DLock mDriveLock; ///< Held for a block, and to change what a block uses.
    std::atomic<bool> mAvailable = false;
    std::atomic<bool> mRunning = false;
    std::unique_ptr<DReWireLibrary> mLibrary;
    std::vector<Device> mDevices;
    DPublished<std::vector<std::string>> mNames;

    std::atomic<int> mChannelFrames = 0;
    std::vector<std::unique_ptr<TDSP::TBuffer>> mChannels;
    std::vector<ReWireEvent> mInputEvents;
    std::vector<ReWireEvent> mOutputEvents;
    ReWireDriveInput mInput;
    ReWireDriveOutput mOutput;

    DSemaphore mIdleWake{"rewire"};
    std::unique_ptr<DThread> mIdleThread;
};

} // namespace marrowfen
