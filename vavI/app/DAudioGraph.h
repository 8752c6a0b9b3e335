#pragma once

#include <cstdint>
#include <memory>

namespace marrowfen {

class DAudioFileDriverBay;
class DControlBay;
class DControlFloatNode;
class DDriverBay;
class DInputBay;
class DJuceAudioBay;
class DJuntBay;
class DLimiterBay;
class DLooperBay;
class DNode;
class DOutputBay;
class DRiffLayerBay;
class DRiffSwitcher;
class DTestDriverBay;
class DVSTEffectBay;

/// The bays that exist for as long as the program runs, in the order that sound passes them:
///
///     input -> amp -> monitor layer -> switcher (the song's riffs) -> limiter -> output -> driver
///           -> tempo detector
///
/// Only the drivers are replaced in between, and never while a job renders.
struct DAudioGraph {
    DAudioGraph();
    ~DAudioGraph();

    /// Makes the looper bay and its two ends, which is all that a driver needs.
    void BuildEnds(DNode& parent);
    /// Makes and connects everything between the ends. The engine must be stopped.
    void BuildStudio(int64_t tailLength);
    /// Puts one of the two drivers below between the ends. The engine must be stopped.
    void AttachDriver(DDriverBay& driver);
    void RemoveDriver();
    /// Destroys every bay, the looper bay last. The engine must be stopped.
    void Release();

    /// The driver in use: the device, the silent one or none.
    DDriverBay* Driver() const;

    std::unique_ptr<DLooperBay> looper;
    std::unique_ptr<DInputBay> input;
    std::unique_ptr<DJuntBay> tempoDetector;
    std::unique_ptr<DVSTEffectBay> amp;
    std::unique_ptr<DRiffLayerBay> monitor;
    std::unique_ptr<DControlBay> masterGain;
    std::unique_ptr<DRiffSwitcher> switcher;
    std::unique_ptr<DLimiterBay> limiter;
    std::unique_ptr<DOutputBay> output;

    /// At most one of these two exists.
    std::unique_ptr<DJuceAudioBay> device;
    std::unique_ptr<DTestDriverBay> silentDriver;
    /// Takes the driver's place during a mix-down or an export; suspended otherwise.
    std::unique_ptr<DAudioFileDriverBay> waveOut;

    /// The monitor layer's, disabled while input monitoring is off.
    DControlFloatNode* monitorGain = nullptr;
    DControlFloatNode* monitorPan = nullptr;

private:
    void BuildMonitorLayer();
};

} // namespace marrowfen
