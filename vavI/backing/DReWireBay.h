#pragma once

#include "engine/DAudioPort.h"
#include "engine/DBackupBay.h"
#include "engine/transport/DTransportWatcher.h"

#include <array>

namespace marrowfen {

class DControlFloatNode;
class DReWireMixer;
struct ReWireEvent;

/// Makes a riff the host of ReWire devices: they follow its transport, and four of them, the strips, are mixed to the
/// exports "output0" and "output1". Strip k, from 1, has the nodes "Gain", "meterleft", "meterright" and "name", each
/// followed by k. The owner attaches the transport with Watch(bay, transport).
///
/// All bays share one mixer, and only the bay that started last drives its devices.
class DReWireBay : public DBackupBay, public DTransportWatcher {
public:
    /// Looked for where the system looks for shared libraries.
    static constexpr char kMixerLibrary[] = "libReWire.so";

    // The mixer. Any thread but the audio thread.

    /// Opens the library and its devices; bays made afterwards offer them. A failure is logged, and leaves every bay
    /// switched off.
    static void OpenMixer(int maxFrames, const std::string& library = kMixerLibrary);
    static bool CanClose();
    /// False when the library refuses or fails. No device is driven afterwards, either way.
    static bool CloseMixer();

    DReWireBay(int outputCount, std::string_view name);
    ~DReWireBay() override;

    std::unique_ptr<DNode> Clone() const override { return nullptr; }
    void SetEnabled(bool enabled) override;
    void WriteMeta(const DMessagePtr& message) override;
    void ReadMeta(const DMessagePtr& message) override;
    void WriteState(const DMessagePtr& message) override;
    void ReadState(const DMessagePtr& message) override;
    void TargetRemoved(DNode* target) override;
    void TargetValueChanged(const DMessagePtr& message) override;

    void Init(const DMessagePtr& settings) override;
    void Release() override;
    void Process() override;
    /// Whether its blocks give nothing and change nothing for as long as no device is driven.
    static bool StandsSilent();
    void OnSuspend() override { Publish(0); }
    void PowerChanged(bool on) override;

    void LengthChanged(int64_t bars) override;
    void TimeSignatureChanged(int64_t numerator, int64_t denominator) override;
    void PositionChanged(int64_t ticks) override;
    void TransportStopped() override;
    void TransportPlaying() override;
    void TransportRecording() override;

private:
    static constexpr int kStripCount = 4;

    struct Strip {
        DControlFloatNode* gain;
        std::array<DControlFloatNode*, 2> meters;
        DControlStringNode* name;
        int device;
    };

    struct Output {
        std::unique_ptr<DAudioPort> port;
        std::unique_ptr<TDSP::TBuffer> buffer;
        std::unique_ptr<TDSP::TBuffer> stripWork;
    };

    Strip MakeStrip(int index);
    bool IsBound(int device) const;
    void BindStrip(Strip& strip, const std::string& deviceName);
    void OfferFreeDevices();
    void WriteLoopRange(DMessage& message) const;
    void ReadLoopRange(const DMessage& message);
    int64_t RiffTicks() const;

    // One block.
    int RequestedFrames() const;
    int CutAtRiffEnd(const DTransportNode& transport, int frames);
    void DescribeBlock(DReWireMixer& mixer, const DTransportNode& transport, int frames);
    void DriveDevices(DReWireMixer& mixer, int frames);
    void MixStrip(const DReWireMixer& mixer, const Strip& strip, int frames);
    void Publish(int frames);

    // What devices ask for.
    void HandleDeviceEvent(const ReWireEvent& event);
    void RequestPosition(int64_t position);
    void RequestPlay(const DTransportNode& transport);
    void RequestStop(const DTransportNode& transport);
    void SetLoopRange(int64_t start, int64_t end);

    /// The bay that drives the devices. Only ever compared.
    static inline std::atomic<const DReWireBay*> sCurrent = nullptr;

    std::vector<Output> mOutputs;
    std::array<Strip, kStripCount> mStrips{};
    /// Where the riff lies on the devices' time line, in ticks.
    std::atomic<int64_t> mLoopStart = 0;
    std::atomic<int64_t> mLoopEnd = 0;
    /// The riff position expected at the next block.
    int64_t mNextPosition = 0;
    bool mPlaying = false;
    bool mPositionChanged = false;
};

} // namespace marrowfen
