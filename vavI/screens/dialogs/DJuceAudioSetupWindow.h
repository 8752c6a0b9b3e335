#pragma once

#include "foundation/DMessage.h"
#include "windowing/dialogs/DGenericDialog.h"

#include <utility>

namespace marrowfen {

class DJuceAudioBay;

// What the set-up window sends to its target.
inline constexpr int32_t kMsgAudioSetupClosed = 1282;
inline constexpr char kCmdSetUseFloat[] = "setusefloat";                 ///< kKeyBitDepth: 16 or 32.
inline constexpr char kCmdSetShouldDrumStream[] = "setshoulddrumstream"; ///< kKeyShouldDrumStream: 0 or 1.
inline constexpr char kCmdSelectTempPath[] = "selecttemppath";
inline constexpr char kKeyBitDepth[] = "bitdepth";
inline constexpr char kKeyShouldDrumStream[] = "shoulddrumstream";
/// A chosen device's name goes straight to the target's TargetValueChanged, under this key.
inline constexpr char kPathOutputDevice[] = ".app.outdevice";

inline constexpr char kPrefBufferSize[] = "BufferSize";

/// What the set-up window asks of the part of the application that owns the audio device, which installs it.
class DAudioDeviceHost {
public:
    /// Opens the same device again at that size, with the same channels, and stores the size; leaves audio stopped.
    /// Throws if the device refuses, and leaves it at the size it had.
    virtual void ResizeDevice(int frames) = 0;

protected:
    ~DAudioDeviceHost() = default;
};

/// The sheet for choosing the audio device, its outputs and the buffer size. It sets the outputs on the bay itself,
/// asks the device's host for a new size, reporting why when the device refuses it, and leaves the rest to its target,
/// the application. Main thread only.
///
/// It shows from its construction. However it is dismissed, the target gets kMsgAudioSetupClosed; it should then
/// destroy the window and start audio again, which a change of buffer size leaves stopped.
class DJuceAudioSetupWindow : public DGenericDialog {
public:
    enum Control {
        kDevice = 1,
        kOutputs,
        kBufferSize,
        kInputLatency,
        kOutputLatency,
        kTotalLatency,
        kBitDepth = 9,
        kDrumStreaming
    };

    /// All four are borrowed, and the parent may be null.
    DJuceAudioSetupWindow(DJuceAudioBay& bay, DAudioDeviceHost& host, DWindow* parent, DNode& target, bool useFloat,
                          bool drumStreaming);

    void RefreshControls();
    /// Shows the device's size and latencies, when they differ from those shown: a server may change them at any time,
    /// also while the window is open.
    void FollowDevice();

    void Show() override;
    void Close() override;
    void HandleCommand(DCommandId command) override;

private:
    void FillPopupMenu(Control popup, const std::vector<std::string>& items, int selected);
    void ShowBufferSize();
    void ShowLatency();
    /// The device's size in force.
    int DeviceFrames() const;
    void ChooseDevice();
    void ChooseBufferSize();
    std::vector<int> OfferedSizes() const;
    void ChooseBitDepth();
    void ChooseDrumStreaming();
    void ChooseTemporaryFolder();

    DJuceAudioBay& mBay;
    DAudioDeviceHost& mHost;
    DNode& mTarget;
    bool mUseFloat;
    bool mDrumStreaming;
    int mShownFrames = -1;
    std::pair<int, int> mShownLatency{-1, -1};
};

} // namespace marrowfen
