/*
 * Runs one layer's sound through a fixed chain of effects and passes its mute, solo and meters on
 * to a mixer channel. Build makes the nodes first, then wires the chain, then observes the
 * switches, whose changes come back through TargetValueChanged. While no signal comes and no
 * effect has anything left to do, Rests lets the strip skip its blocks, helped by a count that the
 * effects raise when they change. Init clears that resting state. Saving, loading and enabling all
 * go through the same list of sound nodes, and deleting or duplicating is handed to the parent
 * riff.
 */
#include "riffs/layers/DRiffLayerBay.h"

#include "dsp/TBuffer.h"
#include "effects/DAutoWahBay.h"
#include "effects/DAutomationGainBay.h"
#include "effects/DCompressorBay.h"
#include "effects/DDistortionBay.h"
#include "effects/DEQBay.h"
#include "effects/DEchoBay.h"
#include "effects/DModulatorBay.h"
#include "effects/DPannerBay.h"
#include "effects/DReverbBay.h"
#include "engine/DControlBay.h"
#include "engine/DStereoMixerBay.h"
#include "foundation/files/AppFolders.h"
#include "foundation/parameters/DControlFloatNode.h"
#include "foundation/parameters/DPresetManager.h"
#include "riffs/RiffsMessages.h"
#include "riffs/layers/DLayerHost.h"

#include <algorithm>

namespace marrowfen {

namespace {

constexpr float kMeterMaximum = 1e6f;

const char* SwitchText(bool on)
{
    return on ? kSwitchOn : kSwitchOff;
}

/// Nothing, or a block of exact zeros.
bool IsSilent(const DAudioPort& input)
{
    // An empty port counts as silent before its block is touched. A block whose size differs from
    // the frame count is treated as sound, whatever it holds.
    const TDSP::TBuffer* block = input.ReadBuffer();
    return !input.HasData() || (block->GetSize() == static_cast<unsigned>(input.ReadFrameCount()) && block->IsSilent());
}

} // namespace

DRiffLayerBay::DRiffLayerBay(std::string_view name, int number, bool hasAutomationGain)
    : DBay(name, "DRiffLayerBay"), mNumber(number)
{
    Build(hasAutomationGain);
}

// Builds a fresh strip with the same name, number and choice of automation gain, then carries over
// the title alone. Effect settings, switches, file and mixer channel are not copied.
DRiffLayerBay::DRiffLayerBay(const DRiffLayerBay& other)
    : DRiffLayerBay(other.Name(), other.mNumber, other.mAutomationGain != nullptr)
{
    mTitle->SetValue(other.GetTitle());
}

DRiffLayerBay::~DRiffLayerBay() = default;

std::unique_ptr<DNode> DRiffLayerBay::Clone() const
{
    return std::make_unique<DRiffLayerBay>(*this);
}

void DRiffLayerBay::Build(bool hasAutomationGain)
{
    mPresets = MakeChild<DPresetManager>("effectpresets", kEffectPresetExtension, GetEffectPresetsFolder(),
                                         GetFactoryEffectPresetsFolder());
    BuildIdentity();
    mLock = MakeSwitch("lock");
    mEffectEditing = MakeSwitch("fxedit");
    mMute = MakeSwitch("mute");
    mSolo = MakeSwitch("solo");
    mGain = MakeBay<DControlBay>("gain", 1.0f);
    // Told again while the level holds, since the window's meters fall without it.
    mMeterLeft = MakeChild<DControlFloatNode>("meterLeft", 0.0f, kMeterMaximum, 0.0f, "level", /*usePool=*/true,
                                              /*alwaysNotify=*/true);
    mMeterRight = MakeChild<DControlFloatNode>("meterRight", 0.0f, kMeterMaximum, 0.0f, "level", /*usePool=*/true,
                                               /*alwaysNotify=*/true);
    for (DPort* port : {&mInputLeft, &mInputRight, &mOutputLeft, &mOutputRight, &mGainOutput})
        AddPort(port);
    // The effects must exist before ConnectChain, which takes their ports.
    BuildEffects(hasAutomationGain);
    ConnectChain();

    // Changes to these three arrive in TargetValueChanged: a chosen preset gets loaded, and mute
    // or solo reaches the mixer channel.
    mPresets->AddObserver(this);
    mMute->AddObserver(this);
    mSolo->AddObserver(this);
}

DControlStringNode* DRiffLayerBay::MakeSwitch(std::string_view name)
{
    auto* node = MakeChild<DControlStringNode>(name, kSwitchOff);
    node->SetChoices({kSwitchOff, kSwitchOn});
    return node;
}

void DRiffLayerBay::BuildEffects(bool hasAutomationGain)
{
    if (hasAutomationGain)
        mAutomationGain = MakeBay<DAutomationGainBay>("AutoGain");
    mAutoWah = MakeBay<DAutoWahBay>("AutoWah");
    mOverdrive = MakeBay<DDistortionBay>("Overdrive");
    mPanner = MakeBay<DPannerBay>("Panner");
    mModulator = MakeBay<DModulatorBay>("Modulator");
    mEcho = MakeBay<DEchoBay>("Echo");
    mReverb = MakeBay<DReverbBay>("Reverb");
    mCompressor = MakeBay<DCompressorBay>("Compressor");
    mEq = MakeBay<DEQBay>("Eq");
    // WaitsForSignal relies on this count to notice a change while the strip rests. An effect left
    // out could change without waking it.
    for (DEffectBay* effect : Inserts())
        effect->CountChangesIn(mOwnEffectChanges);
    // These two are not among the inserts, so they are added separately; the automation gain may
    // be null.
    for (DEffectBay* effect : std::initializer_list<DEffectBay*>{mPanner, mAutomationGain})
        if (effect)
            effect->CountChangesIn(mOwnEffectChanges);
}

// Each import is connected to the export before it, so left and right always hold the end of the
// chain so far. The sound passes the effects in the order of the list below, which differs from
// that of Inserts.
void DRiffLayerBay::ConnectChain()
{
    DPort* left = mInputLeft.Twin();
    DPort* right = mInputRight.Twin();
    for (DEffectBay* effect : std::initializer_list<DEffectBay*>{mAutomationGain, mAutoWah, mOverdrive, mEq,
                                                                 mCompressor, mPanner, mModulator, mEcho, mReverb}) {
        // Without an automation gain, the auto-wah takes the strip's input directly.
        if (!effect)
            continue;
        DPort::Connect(effect->Imports()[0], left);
        DPort::Connect(effect->Imports()[1], right);
        left = effect->Exports()[0];
        right = effect->Exports()[1];
    }
    DPort::Connect(mOutputLeft.Twin(), left);
    DPort::Connect(mOutputRight.Twin(), right);
    // The gain bay is no stage of the chain; its export leaves through a port of its own.
    DPort::Connect(mGainOutput.Twin(), mGain->GetExport());
}

// The effects that BypassAllEffects switches off and AreAllEffectsBypassed looks at. The panner
// and the automation gain are left out because Init keeps them running. None of these is null once
// Build is done.
std::array<DEffectBay*, 7> DRiffLayerBay::Inserts() const
{
    return {mAutoWah, mCompressor, mOverdrive, mEcho, mEq, mModulator, mReverb};
}

// A riff that stands still has two hundred idle effects, which would each look at their silence in every block.
bool DRiffLayerBay::Rests()
{
    // A suspended strip, such as a layer without a take, runs nothing, and its effects, which may never have run,
    // cannot tell whether it could. Whether it rested before is kept for its wake.
    if (IsSuspended())
        return false;
    // The first block after Init has to run, even in silence: the first call gives false, and the
    // second is the earliest that can give true.
    const bool rests = mRanSinceSetUp && WaitsForSignal();
    // Its outputs stay as the last block that it ran left them, which for a layer is nothing.
    if (rests != mRested && mChannel)
        mChannel->SetSourceRestsSilent(rests && !mChannel->LeftInput()->HasData());
    // The exchange makes the catching up happen once per wake, on the first block that runs after
    // a rest.
    if (!rests && std::exchange(mRested, false))
        CatchUpTree();
    mRested = rests;
    mRanSinceSetUp = true;
    return rests;
}

/// A layer of a riff that stands still brings nothing; its backing, exact silence. While the strip rests, its effects
/// can only change by what they count, so an unchanged count spares it a look at each.
bool DRiffLayerBay::WaitsForSignal()
{
    // No data at all and blocks of zeros are kept apart, because the effects are asked a different
    // question for each. Data on one side and none on the other counts as silence if that data is
    // all zeros.
    const bool nothingComes = !mInputLeft.HasData() && !mInputRight.HasData();
    if (!nothingComes && !(IsSilent(mInputLeft) && IsSilent(mInputRight)))
        return false;
    const bool silenceComes = !nothingComes;
    // Read before the effects are asked. A change that comes in during the look then still differs
    // from the stored count, and the next block looks again.
    const uint32_t changes = mEffectChanges->load(std::memory_order_acquire);
    // The shortcut holds only for a strip that already rested on the same kind of input. One still
    // running has to ask again, since an echo, say, may die away without any counted change.
    if (mRested && changes == mEffectChangesSeen && silenceComes == mRestedOnSilence)
        return true;
    mEffectChangesSeen = changes;
    mRestedOnSilence = silenceComes;
    const auto waits = [silenceComes](const DEffectBay* effect) {
        return !effect || effect->WaitsForSignal(silenceComes);
    };
    // One effect that still has work keeps the whole strip running. A missing automation gain
    // counts as waiting.
    return std::ranges::all_of(Inserts(), waits) && waits(mPanner) && waits(mAutomationGain);
}

// What SetEnabled, WriteMeta and ReadMeta go through besides the identity nodes. A node added to
// the strip but not here is neither saved nor loaded by them. The meters, the presets and the
// effect editing switch are left out.
std::vector<DNode*> DRiffLayerBay::SoundNodes() const
{
    std::vector<DNode*> nodes{mLock, mMute, mSolo, mGain, mPanner};
    if (mAutomationGain)
        nodes.push_back(mAutomationGain);
    for (DEffectBay* effect : Inserts())
        nodes.push_back(effect);
    return nodes;
}

void DRiffLayerBay::Init(const DMessagePtr&)
{
    mRanSinceSetUp = false;
    mRested = false;
    // The channel is told only when resting changes, so a mark from before the set-up would
    // otherwise stay.
    if (mChannel)
        mChannel->SetSourceRestsSilent(false);
    mPanner->SetBypass(false);
    if (mAutomationGain)
        mAutomationGain->SetBypass(false);
}

void DRiffLayerBay::SetEnabled(bool enabled)
{
    SetOwnEnabled(enabled);
    for (DNode* node : {mTitle, mCreator, mOriginalCreator, mIcon})
        node->SetEnabled(enabled);
    for (DNode* node : SoundNodes())
        node->SetEnabled(enabled);
}

void DRiffLayerBay::WriteMeta(const DMessagePtr& message)
{
    // Comes first, so that the identity nodes are settled before they are written.
    SettleIdentity();
    for (DNode* node : {mTitle, mCreator, mOriginalCreator, mIcon})
        node->WriteMeta(message);
    for (DNode* node : SoundNodes())
        node->WriteMeta(message);
}

void DRiffLayerBay::ReadMeta(const DMessagePtr& message)
{
    // A message without this strip's title has nothing for it, and all its settings stay as they
    // are.
    if (!message->Has(mTitle->Path()))
        return;
    for (DNode* node : {mTitle, mCreator, mOriginalCreator, mIcon})
        node->ReadMeta(message);
    SettleIdentity();
    ReplaceRemoteIcon();

    for (DNode* node : SoundNodes())
        node->ReadMeta(message);
    // The mute and solo just read still have to reach the channel.
    RefreshMixerChannel();
}

// Any value other than off counts as locked, while mute and solo need exactly on.
bool DRiffLayerBay::IsLocked() const
{
    return !mLock->Equals(kSwitchOff);
}

void DRiffLayerBay::SetLocked(bool locked)
{
    mLock->SetValue(SwitchText(locked));
}

void DRiffLayerBay::SetLayerFile(const std::string& path, int64_t startOffset)
{
    mFilePath.Set(path);
    mStartOffset = startOffset;
}

std::string DRiffLayerBay::GetFilePath() const
{
    return mFilePath.Copy();
}

bool DRiffLayerBay::IsMuted() const
{
    return mMute->Equals(kSwitchOn);
}

void DRiffLayerBay::SetMute(bool muted)
{
    // SetMuteSoloDisabled may have disabled the switch for the user; a call from code still has to
    // get through.
    mMute->SetValueEvenIfDisabled(SwitchText(muted));
    RefreshMixerChannel();
}

bool DRiffLayerBay::IsSolo() const
{
    return mSolo->Equals(kSwitchOn);
}

void DRiffLayerBay::SetSolo(bool solo)
{
    mSolo->SetValueEvenIfDisabled(SwitchText(solo));
    RefreshMixerChannel();
}

void DRiffLayerBay::SetMuteSoloDisabled(bool disabled)
{
    mSolo->SetDisabled(disabled);
    mMute->SetDisabled(disabled);
}

void DRiffLayerBay::SetMixerChannel(DStereoMixerBay* mixer, DStereoMixerChannel* channel)
{
    mMixer = mixer;
    mChannel = channel;
    RefreshMixerChannel();
}

// Does nothing until both the mixer and the channel are set. A suspended strip takes its meters
// away from the channel, but its mute and solo still apply.
void DRiffLayerBay::RefreshMixerChannel()
{
    if (!mMixer || !mChannel)
        return;
    if (IsSuspended())
        mChannel->SetMeters(nullptr, nullptr);
    else
        mChannel->SetMeters(mMeterLeft, mMeterRight);
    mChannel->SetMute(IsMuted());
    mChannel->SetSolo(IsSolo());
}

void DRiffLayerBay::SetTransport(DTransportNode* transport)
{
    // Just these four are given the transport; a missing automation gain is skipped.
    for (DEffectBay* effect : std::initializer_list<DEffectBay*>{mAutomationGain, mAutoWah, mModulator, mEcho})
        if (effect)
            effect->SetTransport(transport);
}

void DRiffLayerBay::BypassAllEffects()
{
    for (DEffectBay* effect : Inserts())
        effect->SetBypass(true);
}

void DRiffLayerBay::ClearEnvelope()
{
    if (mAutomationGain)
        mAutomationGain->AutomationNode().ClearAutomation();
}

bool DRiffLayerBay::AreAllEffectsBypassed() const
{
    const auto inserts = Inserts();
    return std::none_of(inserts.begin(), inserts.end(),
                        [](const DEffectBay* effect) { return effect->IsSwitchedOn(); });
}

// Disabling also bypasses the inserts. Enabling again frees the editing switch but does not switch
// any effect back on.
void DRiffLayerBay::SetEffectsDisabled(bool disabled)
{
    mEffectEditing->SetDisabled(disabled);
    if (disabled)
        BypassAllEffects();
}

void DRiffLayerBay::SetEffectEditing(bool editing)
{
    mEffectEditing->SetValue(SwitchText(editing));
}

void DRiffLayerBay::SetCompressorProgram(bool on)
{
    mCompressor->SetProgram(on);
}

void DRiffLayerBay::ObserveEffectParameters()
{
    mReportsEffectChanges = true;
    const auto observeParameters = [this](const DEffectBay* effect) {
        // Parameters that are disabled at the time of the call are passed over and stay unobserved
        // if they are enabled later.
        for (DNode* parameter : effect->Children())
            if (parameter->IsEnabled())
                parameter->AddObserver(this);
    };
    observeParameters(mPanner);
    for (const DEffectBay* effect : Inserts())
        observeParameters(effect);
    mGain->AddObserver(this);
}

void DRiffLayerBay::TargetValueChanged(const DMessagePtr& message)
{
    // The value that stands for no preset is skipped, since there is nothing to load for it.
    if (const std::string* preset = message->PeekString(mPresets->Path()); preset && *preset != kNoPresetSelected)
        PostLoadChosenPreset();
    RefreshMixerChannel();
    // Observers hear that something changed, not which parameter, and only once
    // ObserveEffectParameters has been called. From then on a mute or solo change is reported in
    // the same way.
    if (mReportsEffectChanges)
        NotifyObservers(MakeMessage(kMsgValueChanged, {{Path(), kEffectsChanged}}));
}

void DRiffLayerBay::HandleCommand(const std::string& command, const DMessagePtr& message)
{
    // Null if the parent is no layer host; both layer commands then fall through to
    // HandleEffectCommand, as does deleting a locked layer. The lock does not stop duplicating.
    auto* riff = dynamic_cast<DLayerHost*>(Parent());
    if (command == kCmdDeleteLayer && riff && !IsLocked())
        riff->DeleteLayer(mNumber, kLocalOrigin, false);
    else if (command == kCmdDuplicateLayer && riff)
        riff->StampLayerCreator(mNumber, kLocalOrigin, "");
    else
        HandleEffectCommand(command, message);
}

} // namespace marrowfen
