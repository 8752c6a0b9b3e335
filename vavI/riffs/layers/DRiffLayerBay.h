#pragma once

#include "engine/DBay.h"
#include "engine/DPiratePort.h"
#include "foundation/parameters/DControlStringNode.h"

#include <array>

namespace marrowfen {

class DAutomationGainBay;
class DCompressorBay;
class DControlBay;
class DControlFloatNode;
class DEffectBay;
class DPresetManager;
class DStereoMixerBay;
class DStereoMixerChannel;
class DTransportNode;

/// A channel strip: the insert effects, gain, meters, switches and identity of one layer. The same class is the strip
/// of the whole riff, of each backing instrument and of the monitored input.
///
/// From the imports "inputLeft" and "inputRight" the signal passes automation gain, auto-wah, overdrive, EQ,
/// compressor, panner, modulator, echo and reverb to the exports "outputLeft" and "outputRight". The gain is not
/// applied here: "gainout" carries it to the mixer channel, on which mute, solo and the meters also act.
///
/// Whatever reaches the mixer channel belongs on the engine's thread once the strip is live. The layer commands go to
/// the parent, if that is a DLayerHost.
class DRiffLayerBay : public DBay {
public:
    static constexpr char kDefaultIcon[] = "Guitar_Rhythm.png";
    static constexpr char kEffectPresetExtension[] = "fgp";

    /// Only the layers of a riff have a number other than 0, and the automation gain.
    DRiffLayerBay(std::string_view name, int number, bool hasAutomationGain);
    /// Copies the constructor's arguments and the title; all else is as in a new strip.
    DRiffLayerBay(const DRiffLayerBay& other);
    ~DRiffLayerBay() override;

    int GetNumber() const { return mNumber; }

    // Identity.

    std::string GetTitle() const { return mTitle->GetValue(); }
    void SetTitle(const std::string& title);
    /// The musician who saved the layer last, and the one who made it. Asking fills in a name that is still unknown.
    std::string GetCreator();
    std::string GetOriginalCreator();
    void SetCreator(const std::string& name) { mCreator->SetValue(name); }
    void SetOriginalCreator(const std::string& name) { mOriginalCreator->SetValue(name); }
    void SetUserIcon(const std::string& userName);
    DControlStringNode* GetIconNode() const { return mIcon; }
    /// The file names of the pictures that ship with the program.
    static const std::vector<std::string>& StockIcons();

    /// A locked layer ignores kCmdDeleteLayer.
    bool IsLocked() const;
    void SetLocked(bool locked);

    /// The take that became this layer, as the riff tells it, for the views. Any thread.
    void SetLayerFile(const std::string& path, int64_t startOffset);
    std::string GetFilePath() const;
    int64_t GetStartOffset() const { return mStartOffset; }

    // Mixing.

    bool IsMuted() const;
    /// These two are the riff's own settings, and hold even while a panel's message disables the controls: a take that
    /// starts at a loop wrap is unmuted just as the panel shows that it is recording.
    void SetMute(bool muted);
    bool IsSolo() const;
    void SetSolo(bool solo);
    void SetMuteSoloDisabled(bool disabled);
    /// Both are borrowed, and may be null.
    void SetMixerChannel(DStereoMixerBay* mixer, DStereoMixerChannel* channel);
    void RefreshMixerChannel();

    // Effects. "All" means the seven inserts: the panner and the automation gain are part of the strip itself.

    void SetTransport(DTransportNode* transport);
    void BypassAllEffects();
    /// Forgets the automation gain's breakpoints, so that the strip plays at unity as a new one does.
    void ClearEnvelope();
    bool AreAllEffectsBypassed() const;
    void SetEffectsDisabled(bool disabled);
    void SetEffectEditing(bool editing);
    void SetCompressorProgram(bool on);
    /// Makes this the monitor layer: from now on its observers get kEffectsChanged for every change of a parameter.
    void ObserveEffectParameters();

    // Settings that fit any strip, their keys beginning with kPresetKeyPrefix.

    /// Adds the inserts, unless the strip is suspended. The layer controls are gain and pan, and on request the icon.
    void WriteLayerSettings(const DMessagePtr& message, bool withLayerControls, bool withIcon);
    /// Leaves the message as it is.
    void ReadLayerSettings(const DMessagePtr& message);
    /// Writes the inserts to a folder of the export presets, unless all are bypassed. Throws what the file throws.
    void SaveEffectPreset(const std::string& name, const std::string& subfolder);

    std::unique_ptr<DNode> Clone() const override;
    void SetEnabled(bool enabled) override;
    void WriteMeta(const DMessagePtr& message) override;
    /// Does nothing unless the message has this strip's title.
    void ReadMeta(const DMessagePtr& message) override;
    void TargetValueChanged(const DMessagePtr& message) override;
    void HandleCommand(const std::string& command, const DMessagePtr& message) override;
    void Init(const DMessagePtr& settings) override;
    /// While its input brings nothing and every effect has stopped sounding, as in a riff that stands still.
    bool Rests() override;
    /// What the last Rests found. The engine's thread.
    bool Rested() const { return mRested; }
    /// Reads the changes of its effects from a count that they share with others, such as the riff's, which the
    /// effects must have been given too.
    void ReadEffectChangesFrom(std::atomic<uint32_t>& changes) { mEffectChanges = &changes; }
    void OnSuspend() override { RefreshMixerChannel(); }
    void OnResume() override { RefreshMixerChannel(); }

private:
    void Build(bool hasAutomationGain);
    void BuildIdentity();
    void BuildEffects(bool hasAutomationGain);
    void ConnectChain();
    DControlStringNode* MakeSwitch(std::string_view name);

    std::array<DEffectBay*, 7> Inserts() const;
    /// The children that are saved and enabled, but for those that say who and what the layer is.
    std::vector<DNode*> SoundNodes() const;

    bool FillOriginalCreator();
    void NormaliseIcon();
    void ReplaceRemoteIcon();
    void SettleIdentity();

    DMessagePtr CaptureEffects();
    void PostLoadChosenPreset();
    void LoadChosenPreset();
    void HandleEffectCommand(const std::string& command, const DMessagePtr& message);

    bool WaitsForSignal();

    const int mNumber;
    // The engine's thread's. A strip rests only after a block since its set-up has left its exports silent.
    bool mRanSinceSetUp = false;
    bool mRested = false;
    /// What the effects had changed, and whether the input was silence rather than nothing, when the strip last looked
    /// at each of them.
    uint32_t mEffectChangesSeen = 0;
    bool mRestedOnSilence = false;
    std::atomic<uint32_t> mOwnEffectChanges = 0;
    std::atomic<uint32_t>* mEffectChanges = &mOwnEffectChanges;
    std::atomic<bool> mReportsEffectChanges = false;

    DPublished<std::string> mFilePath;
    std::atomic<int64_t> mStartOffset = 0;

    DNodeRef mMixer;
    DStereoMixerChannel* mChannel = nullptr;

    DPiratePort mInputLeft{"inputLeft", PortDirection::Import};
    DPiratePort mInputRight{"inputRight", PortDirection::Import};
    DPiratePort mOutputLeft{"outputLeft", PortDirection::Export};
    DPiratePort mOutputRight{"outputRight", PortDirection::Export};
    DPiratePort mGainOutput{"gainout", PortDirection::Export};

    // Children, which the bay keeps.
    DPresetManager* mPresets = nullptr;
    DControlStringNode* mTitle = nullptr;
    DControlStringNode* mIcon = nullptr;
    DControlStringNode* mCreator = nullptr;
    DControlStringNode* mOriginalCreator = nullptr;
    DControlStringNode* mLock = nullptr;
    DControlStringNode* mEffectEditing = nullptr;
    DControlStringNode* mMute = nullptr;
    DControlStringNode* mSolo = nullptr;
    DControlBay* mGain = nullptr;
    DControlFloatNode* mMeterLeft = nullptr;
    DControlFloatNode* mMeterRight = nullptr;
    DAutomationGainBay* mAutomationGain = nullptr; // Null in a strip without one.
    DEffectBay* mAutoWah = nullptr;
    DEffectBay* mOverdrive = nullptr;
    DEffectBay* mPanner = nullptr;
    DEffectBay* mModulator = nullptr;
    DEffectBay* mEcho = nullptr;
    DEffectBay* mReverb = nullptr;
    DCompressorBay* mCompressor = nullptr;
    DEffectBay* mEq = nullptr;
};

} // namespace marrowfen
