#pragma once

#include "engine/DAudioPort.h"
#include "engine/DDriverBay.h"
#include "support/engine/StereoSignal.h"

#include <functional>

namespace marrowfen::test {

/// Plays a signal on its exports "left" and "right", and after that silence.
class SignalSourceBay : public DBay {
public:
    explicit SignalSourceBay(std::string_view name, StereoSignal signal = {}, bool looped = false);
    ~SignalSourceBay() override;

    /// From the next block on.
    void Play(StereoSignal signal, bool looped = false);
    /// Whether the exports publish 0 frames, as a bay does that has nothing to say.
    void SetIdle(bool idle) { mIdle = idle; }

    void Init(const DMessagePtr& settings) override;
    void Release() override;
    void Process() override;

    DAudioPort left{"left", PortDirection::Export};
    DAudioPort right{"right", PortDirection::Export};

private:
    std::unique_ptr<TDSP::TBuffer> mLeftBuffer;
    std::unique_ptr<TDSP::TBuffer> mRightBuffer;
    StereoSignal mSignal;
    size_t mPosition = 0;
    bool mLooped;
    bool mIdle = false;
};

/// A driver without a thread: its owner calls ProcessBlock. It keeps what reaches its imports "left" and "right", with
/// silence for a block that has no data.
class CaptureDriverBay : public DDriverBay {
public:
    explicit CaptureDriverBay(std::string_view name);
    ~CaptureDriverBay() override { LeaveEngine(); }

    int FrameCount(int* = nullptr, int* = nullptr) const override { return settings.maxFrames; }
    /// Of each block: what SetDeviceFrames gave, or else the size that the tree was set up for.
    int BlockFrames() const override { return mDeviceFrames > 0 ? mDeviceFrames : settings.maxFrames; }
    /// Runs blocks of that many frames from the next on, as a device that changes its size does; 0 goes back to the
    /// size that the tree was set up for.
    void SetDeviceFrames(int frames);
    float SampleRate() const override { return settings.sampleRate; }
    int InputLatency() const override { return settings.inputLatency; }
    int OutputLatency() const override { return settings.outputLatency; }
    void Run() override {}
    void Stop() override {}

    void Init(const DMessagePtr& settings) override;
    void PropagateRequest() override;
    void Process() override;

    DEngineSettings settings;
    DAudioPort left{"left", PortDirection::Import};
    DAudioPort right{"right", PortDirection::Import};
    /// Null to keep nothing.
    StereoSignal* capture = nullptr;

private:
    int mDeviceFrames = 0;
    std::atomic<int> mBlockFrames = 0; // What the requests read: BlockFrames as of the last change.
};

/// Hands "in" on to "out" while that is requested.
class ThroughBay : public DBay {
public:
    explicit ThroughBay(std::string_view name);

    void PropagateRequest() override;
    void Process() override;

    DAudioPort in{"in", PortDirection::Import};
    DAudioPort out{"out", PortDirection::Export};
    /// The walks of the tree's requests that have asked it. Any thread may read it.
    std::atomic<int> asked = 0;
};

/// Calls a function in every block, after all the bays beside it.
class FunctionBay : public DBay {
public:
    FunctionBay(std::string_view name, std::function<void()> process);

    void Process() override { mProcess(); }

private:
    std::function<void()> mProcess;
};

} // namespace marrowfen::test
