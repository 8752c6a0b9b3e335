#pragma once

#include "engine/DAudioPort.h"
#include "engine/DDriverBay.h"
#include "foundation/DThread.h"

namespace marrowfen {

/// The silent driver: computes blocks on a thread of its own, without any device. What reaches its imports "left" and
/// "right" goes nowhere.
class DTestDriverBay : public DDriverBay {
public:
    explicit DTestDriverBay(std::string_view name);
    DTestDriverBay(const DTestDriverBay& other);
    ~DTestDriverBay() override;

    std::unique_ptr<DNode> Clone() const override;

    /// The sleep between two blocks; 10 at first.
    void SetInterval(int64_t milliseconds) { mInterval = milliseconds; }
    /// Sleeps until the next block is due instead, so that transports move at their true speed.
    void SetPacedByClock(bool paced) { mPacedByClock = paced; }
    /// The frames processed so far.
    int64_t GetPosition() const { return mPosition; }

    void Setup() override {}
    int FrameCount(int* minimum = nullptr, int* maximum = nullptr) const override;
    void SetFrameCount(int frames) override { mFrameCount = frames; }
    float SampleRate() const override { return mSampleRate; }
    void SetSampleRate(float sampleRate) override { mSampleRate = sampleRate; }
    void Run() override;
    void Stop() override;

    void PropagateRequest() override;
    void Process() override { mPosition += mFrameCount; }

protected:
    DAudioPort mLeft{"left", PortDirection::Import};
    DAudioPort mRight{"right", PortDirection::Import};

private:
    void RunBlocks();
    void SleepUntilDue(int64_t& due) const;

    std::atomic<float> mSampleRate = kEngineSampleRate;
    std::atomic<int> mFrameCount = 512;
    std::atomic<int64_t> mInterval = 10;
    std::atomic<bool> mPacedByClock = false;
    std::atomic<int64_t> mPosition = 0;
    std::unique_ptr<DThread> mThread;
};

} // namespace marrowfen
