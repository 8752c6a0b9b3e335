#pragma once

#include "engine/DControlPort.h"

#include <atomic>
#include <memory>

namespace marrowfen {

class DControlFloatNode;
class DStereoMixerBay;

/// One channel of a mixer, with the imports name + "Left" and name + "Right" (mono: the name alone), name + "Gain" and
/// name + "Pan". It lives until RemoveChannel, and is changed on the engine's thread only.
class DStereoMixerChannel {
public:
    static constexpr float kMaximumGain = 8.0f;
    static constexpr float kCentrePan = 0.5f;

    DStereoMixerChannel(DStereoMixerBay& mixer, std::string_view name, bool stereo);

    const std::string& Name() const { return mName; }
    bool IsStereo() const { return mRight != nullptr; }

    bool IsMuted() const { return mMuted; }
    void SetMute(bool muted) { mMuted = muted; }
    bool IsSolo() const { return mSolo; }
    void SetSolo(bool solo);
    /// A solo-safe channel stays audible while others are soloed.
    bool IsSoloSafe() const { return mSoloSafe; }
    void SetSoloSafe(bool safe) { mSoloSafe = safe; }

    /// Meters are read by eye, so over shorter blocks a meter shows the loudest block since it last changed: at once
    /// when that is louder than it shows, else once this many frames have passed.
    static constexpr int kMeterFrames = 512;

    /// The nodes that are set to the channel's peaks. They are borrowed; null turns metering off.
    void SetMeters(DControlFloatNode* left, DControlFloatNode* right);

    /// While the bay that feeds the channel passes over its blocks with nothing on the channel's left input, which then
    /// stays as it is, the mixer need not look at it again. Any thread, before the mixer's block.
    void SetSourceRestsSilent(bool rests) { mSourceRestsSilent.store(rests, std::memory_order_relaxed); }
    DAudioPort* LeftInput() { return &mLeft; }
    /// Null for a mono channel.
    DAudioPort* RightInput() { return mRight.get(); }

private:
    friend class DStereoMixerBay;

    void ShowPeaks(const TDSP::TBuffer& left, const TDSP::TBuffer& right);
    void ShowSilence();
    void ForgetHeldPeaks();

    DStereoMixerBay& mMixer;
    const std::string mName;
    DAudioPort mLeft;
    std::unique_ptr<DAudioPort> mRight;
    DControlPort mGain;
    DControlPort mPan;
    DControlFloatNode* mLeftMeter = nullptr;
    DControlFloatNode* mRightMeter = nullptr;
    float mHeldLeft = 0.0f;
    float mHeldRight = 0.0f;
    int mFramesHeld = 0;
    bool mMuted = false;
    bool mSolo = false;
    bool mSoloSafe = false;
    std::atomic<bool> mSourceRestsSilent = false;
};

} // namespace marrowfen
