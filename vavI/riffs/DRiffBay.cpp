#include "riffs/DRiffBay.h"

#include "backing/DMultiRexBay.h"
#include "backing/DReWireBay.h"
#include "backing/drums/DDrummerBay.h"
#include "backing/drums/DMetronome.h"
#include "effects/DEffectBay.h"
#include "engine/DControlBay.h"
#include "engine/DLooperBay.h"
#include "engine/DStereoMixerBay.h"
#include "foundation/DLooper.h"
#include "foundation/DMessageFunctor.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/AppFolders.h"
#include "foundation/parameters/DPresetManager.h"
#include "riffs/DCollaboration.h"
#include "riffs/layers/DRiffLayerBay.h"
#include "riffs/recorder/DRiffRecorderBay.h"

namespace marrowfen {

namespace {

constexpr int kStereo = 2;
/// A shorter loop would fill every layer before the player could reach for Stop.
constexpr double kShortestLoopForManyTakes = 2.0;

void CollectEffects(const DBay& bay, std::vector<DEffectBay*>& effects)
{
    for (DBay* child : bay.ChildBays()) {
        if (auto* effect = dynamic_cast<DEffectBay*>(child))
            effects.push_back(effect);
        CollectEffects(*child, effects);
    }
}

RecordFormat ChooseRecordFormat(bool useFloat)
{
    // In a session every take is sent to the others, so its size comes first.
    if (DCollaboration::Current()->IsConnected())
        return RecordFormat::WavPackLossy;
    return useFloat ? RecordFormat::Float : RecordFormat::Int16;
}

} // namespace

DRiffBay::DRiffBay(std::string_view name, DLooper* fileLooper, std::string workFolder, std::string riffFolder,
                   DRiffLayerBay* monitorLayer, uint32_t layerCount, bool songLayers, bool useFloat)
    : DBay(name),
      mFileLooper(fileLooper),
      mWorkFolder(std::move(workFolder)),
      mFolder(std::move(riffFolder)),
      mMonitorLayer(monitorLayer),
      mSongLayers(songLayers),
      mUseFloat(useFloat),
      mTitle("title", std::string(name))
{
    SetRunsApart(true);
    BuildTree(std::min<uint32_t>(layerCount, kLayersPerRiff));
}

DRiffBay::DRiffBay(const DRiffBay& other, std::string_view name)
    : DRiffBay(name, other.mFileLooper, other.mWorkFolder, other.mFolder, other.mMonitorLayer, other.GetLayerCount(),
               false, other.mUseFloat)
{
    SetTitle(other.GetTitle());
    mNotes.SetValue(other.mNotes.GetValue());
    mColor = other.GetColor();
    mRecordedLength = other.GetRecordedLength();
}

DRiffBay::~DRiffBay()
{
    const DScopedLock lock(mClearingAnchor->lock);
    mClearingAnchor->riff = nullptr;
}

// Building.

void DRiffBay::BuildTree(uint32_t layerCount)
{
    mLayerIndexes.SetValue(FormatOrderTable(std::vector(kLayersPerRiff, kNoPosition)));
    mTitle.LimitLength(kLongestTitle);
    for (DNode* value :
         std::initializer_list<DNode*>{&mTitle, &mNotes, &mListColumn, &mListRow, &mListColumnRow, &mLayerIndexes})
        AddChild(value);
    mListColumnRow.AddObserver(this);

    mTransport = MakeChild<DTransportNode>("transport", kEngineSampleRate, true, kMaximumBars);
    if (mSongLayers) {
        mTransport->SetLength(kMaximumBars);
        mTransport->SetLoop(false);
        mTransport->SetLengthFixed(true);
        mTitle.SetValue("SongLayers");
        mTitle.SetDisabled(true);
    }
    // First of all watchers, so that the tree is reset before any of them starts.
    Watch(this, mTransport);

    for (DPort* port : {&mInputLeft, &mInputRight, &mOutputLeft, &mOutputRight})
        AddPort(port);
    mMixer = MakeBay<DStereoMixerBay>("mixer");
    mMixer->Watch(mMixer, mTransport);
    mGain = MakeBay<DControlBay>("riffgain", 1.0f);
    Connect(mGain->Name(), "export", mMixer->Name(), "mastergain");

    if (!mSongLayers)
        BuildBackingBays();

    mAutoMute.SetChoices({kSwitchOff, kSwitchOn});
    mOneShot.SetChoices({kSwitchOff, kSwitchOn});
    for (DNode* option : {&mAutoMute, &mOneShot, &mLeadIn})
        AddChild(option);
    mOneShot.AddObserver(this);

    if (layerCount > 0)
        BuildLayers(layerCount);
    BuildOutput();
    CollectEffects(*this, mEffects);
    ShareEffectChanges();
    // Built standing still, the riff's backing feeds its effects the silence that follows a stop.
    TransportStopped();
    SetEnabled(true);
}

// A riff that rests as a whole wakes for a change in any of its effects, and its strips need only one count to read.
void DRiffBay::ShareEffectChanges()
{
    for (DEffectBay* effect : mEffects)
        effect->CountChangesIn(mEffectChanges);
    std::vector<DRiffLayerBay*> strips = {mEffectLayer, mReWireEffects, mMetronomeEffects, mDrummerEffects,
                                          mRexEffects};
    strips.insert(strips.end(), mLayers.begin(), mLayers.end());
    for (DRiffLayerBay* strip : strips)
        if (strip)
            strip->ReadEffectChangesFrom(mEffectChanges);
}

void DRiffBay::BuildBackingBays()
{
    mBackupPresets =
        MakeChild<DPresetManager>("backuppresets", "fgp", GetBackupPresetsFolder(), GetFactoryBackupPresetsFolder());
    mBackupPresets->AddObserver(this);

    mReWireBay = MakeBay<DReWireBay>(kStereo, "rewire");
    mReWireBay->Watch(mReWireBay, mTransport);
    mReWireEffects = AddBackingStrip(*mReWireBay, "rewire", "output0", "output1");

    mMetronome = MakeBay<DMetronome>("metronome");
    mMetronome->Watch(mMetronome, mTransport);
    mMetronomeEffects = AddBackingStrip(*mMetronome, "metronome", "output0", "output1");

    mDrummerBay = MakeBay<DDrummerBay>("drumbay");
    mDrummerBay->GetDrummer()->Watch(mDrummerBay->GetDrummer(), mTransport);
    mDrummerEffects = AddBackingStrip(*mDrummerBay, "drummer", "outputLeft", "outputRight");

    mRexBay = MakeBay<DMultiRexBay>(kLoopSlots, "fourrex");
    mRexBay->Watch(mRexBay, mTransport);
    mRexEffects = AddBackingStrip(*mRexBay, "fourrex", "left", "right");
}

DRiffLayerBay* DRiffBay::AddBackingStrip(DBay& instrument, const std::string& channel, const char* left,
                                         const char* right)
{
    DRiffLayerBay* strip = MakeStrip(instrument.Name() + "fx", 0, false);
    // As a layer, it takes its instrument's output, made before any strip runs, and gives its own channel to the mixer.
    strip->SetRunsApart(true);
    mMixer->SetChannelSoloSafe(mMixer->AddChannel(channel, true), true);
    Connect(instrument.Name(), left, strip->Name(), "inputLeft");
    Connect(instrument.Name(), right, strip->Name(), "inputRight");
    ConnectToMixer(*strip, channel);
    return strip;
}

void DRiffBay::BuildLayers(uint32_t layerCount)
{
    mRecorder = MakeBay<DRiffRecorderBay>("recorder", mFileLooper, mWorkFolder, mFolder, ChooseRecordFormat(mUseFloat),
                                          kStereo, static_cast<int>(layerCount));
    mRecorder->Watch(mRecorder, mTransport);
    mRecorder->AddObserver(this);
    DPort::Connect(mInputLeft.Twin(), mRecorder->Imports()[0]);
    DPort::Connect(mInputRight.Twin(), mRecorder->Imports()[1]);

    for (int number = 0; number < mRecorder->GetSlotCount(); ++number) {
        const std::string name = "layer" + LongToString(number);
        DRiffLayerBay* layer = mLayers.emplace_back(MakeStrip(name, number, true));
        layer->SetMixerChannel(mMixer, mMixer->GetChannel(mMixer->AddChannel(name, true)));
        // Each takes its own slot from the recorder and gives its own channel to the mixer.
        layer->SetRunsApart(true);
        layer->Suspend();
        layer->SetMute(true);

        const DLayerSlot& slot = *mRecorder->GetLayerSlot(number);
        Connect(mRecorder->Name(), slot.leftPort.Name(), name, "inputLeft");
        Connect(mRecorder->Name(), slot.rightPort.Name(), name, "inputRight");
        ConnectToMixer(*layer, name);
        Connect(name, "gainout", mMixer->Name(), name + "Gain");
    }
}

void DRiffBay::BuildOutput()
{
    mEffectLayer = MakeStrip("rifffx", 0, false);
    mEffectLayer->SetCompressorProgram(true);
    Connect(mMixer->Name(), "MixLeft", mEffectLayer->Name(), "inputLeft");
    Connect(mMixer->Name(), "MixRight", mEffectLayer->Name(), "inputRight");
    DPort::Connect(mOutputLeft.Twin(), mEffectLayer->FindPort("outputLeft", PortDirection::Export));
    DPort::Connect(mOutputRight.Twin(), mEffectLayer->FindPort("outputRight", PortDirection::Export));
}

DRiffLayerBay* DRiffBay::MakeStrip(const std::string& name, int number, bool withAutomation)
{
    auto* strip = MakeBay<DRiffLayerBay>(name, number, withAutomation);
    strip->SetTransport(mTransport);
    return strip;
}

void DRiffBay::ConnectToMixer(const DBay& strip, const std::string& channel)
{
    Connect(strip.Name(), "outputLeft", mMixer->Name(), channel + "Left");
    Connect(strip.Name(), "outputRight", mMixer->Name(), channel + "Right");
}

std::vector<DNode*> DRiffBay::SoundNodes()
{
    std::vector<DNode*> nodes = {mMetronome,  mMetronomeEffects, mDrummerBay,    mDrummerEffects, mRexBay,
                                 mRexEffects, mReWireBay,        mReWireEffects, mGain,           mEffectLayer,
                                 mMixer,      &mAutoMute,        &mOneShot,      &mLeadIn};
    std::erase(nodes, nullptr);
    return nodes;
}

void DRiffBay::SetEnabled(bool enabled)
{
    std::vector<DNode*> nodes = SoundNodes();
    nodes.insert(nodes.end(), {&mTitle, &mNotes, &mListColumnRow, &mLayerIndexes, mTransport, mRecorder});
    nodes.insert(nodes.end(), mLayers.begin(), mLayers.end());
    for (DNode* node : nodes)
        if (node)
            node->SetEnabled(enabled);
}

// The transport.

void DRiffBay::SetPosition(bool asynchronous, int64_t samples)
{
    mTransport->SetSamplePosition(samples);
    if (mRecorder)
        mRecorder->SeekLayers(asynchronous, samples);
}

bool DRiffBay::IsPrimedAt(int64_t samples) const
{
    return !mRecorder || mRecorder->AreLayersPrimedAt(samples);
}

void DRiffBay::ProcessTree()
{
    // A suspended riff is still visited in each block, and asks again for what it could not ask for at its suspension.
    // Its last take may still wait for the input that was on its way at the stop.
    if (IsSuspended()) {
        if (mRecorder)
            mRecorder->ProcessWhileSuspended();
        return AskForClearing();
    }
    ResetEffectsForStart();
    DLooperBay* looper = GetLooperBay();
    if (!looper)
        return DBay::ProcessTree();
    // Taken before the block, so that a change that comes while the block runs wakes the riff for the next one.
    const Rest note = TakeNote(*looper);
    ProcessTreeDealing(looper->Crew());
    mRest.reset();
    if (StandsStill())
        mRest = note;
}

bool DRiffBay::Rests()
{
    if (IsSuspended())
        return !mClearingWanted && !(mRecorder && mRecorder->WaitsForTail());
    const DLooperBay* looper = GetLooperBay();
    if (!mRest || !looper)
        return false;
    if (!HasWoken(*looper))
        return true;
    mRest.reset();
    if (mRecorder)
        mRecorder->CatchUp();
    return false;
}

DRiffBay::Rest DRiffBay::TakeNote(const DLooperBay& root) const
{
    return {.news = root.News(),
            .effectChanges = mEffectChanges.load(std::memory_order_acquire),
            .starts = mTransport->StartCount(),
            .gain = mGain->GetValue(),
            .frames = mMixer->RequestedFrames()};
}

/// Whether the next block would change nothing in the riff and give what its last one gave: the silence of its mixer.
/// The strips that run apart have rested by their own rule; the bays between them must be found idle one by one.
bool DRiffBay::StandsStill() const
{
    return ChildrenRested() && mTransport->IsStopped() && mStartsReset == mTransport->StartCount() &&
           mEffectLayer->Rested() && mMixer->GaveSilence() && mGain->HoldsItsValue() &&
           (!mRecorder || mRecorder->StandsIdle()) && (!mDrummerBay || mDrummerBay->StandsSilent()) &&
           (!mMetronome || mMetronome->StandsSilent()) && (!mRexBay || mRexBay->StandsSilent()) &&
           (!mReWireBay || DReWireBay::StandsSilent());
}

/// Whatever changes a riff from outside its blocks is news to the engine, a change of an effect, a start, a new value
/// of its gain or another size of block; a device that is driven gives its backing something to play.
bool DRiffBay::HasWoken(const DLooperBay& root) const
{
    const Rest now = TakeNote(root);
    return now.news != mRest->news || now.effectChanges != mRest->effectChanges || now.starts != mRest->starts ||
           now.gain != mRest->gain || now.frames != mRest->frames || !mTransport->IsStopped() ||
           (mReWireBay && !DReWireBay::StandsSilent());
}

void DRiffBay::AddSongUse()
{
    ++mSongUses;
    ApplyLockRule();
}

void DRiffBay::RemoveSongUse()
{
    --mSongUses;
    ApplyLockRule();
}

void DRiffBay::ApplyLockRule()
{
    if (mSongUses > 0 || (mRecorder && mRecorder->CountActiveLayers() > 0))
        mTransport->Lock();
    else
        mTransport->Unlock();
}

// Clearing each of some two hundred effects from here cost a switch a third of a block: the main thread clears them.
void DRiffBay::OnSuspend()
{
    mClearingWanted = true;
    AskForClearing();
}

// A job on its way serves every suspension until it begins. Sending waits for no lock, so a suspension while another
// thread holds the tree lock asks again in a later block.
void DRiffBay::AskForClearing()
{
    if (mClearingWanted && mClearingJob.use_count() == 1)
        (void)TrySendMessage(FindNode(kPathApp), mClearingJob);
}

DMessagePtr DRiffBay::MakeClearingJob() const
{
    auto clear = [anchor = mClearingAnchor] {
        const DScopedLock lock(anchor->lock);
        if (DRiffBay* riff = anchor->riff) {
            riff->mClearingWanted = false;
            for (DEffectBay* effect : riff->mEffects)
                effect->ClearWhileSuspended();
        }
    };
    return MakeRepeatingFunctionMessage(std::make_shared<DLambdaFunctor<decltype(clear)>>(std::move(clear)));
}

// Clearing every effect at the next start would cost a block, so each is cleared on the main thread once its tail is
// out, and the start finds nothing left to do.
void DRiffBay::TransportStopped()
{
    for (DEffectBay* effect : mEffects)
        effect->ClearOnceIdle();
}

void DRiffBay::TransportPlaying()
{
    ResetEffectsForStart();
}

// Of the riff's bays only the effects have something to reset. A start's notice comes a block late, or later, while
// another thread holds the tree lock; reset only then, the effects would lose what the start's first block gave them,
// and the audio thread would clear them again. So whichever comes first, the notice or the first block, resets them,
// once for each start.
void DRiffBay::ResetEffectsForStart()
{
    const uint64_t starts = mTransport->StartCount();
    if (mStartsReset.exchange(starts) == starts)
        return;
    for (DEffectBay* effect : mEffects)
        effect->ResetBeforeNextBlock();
}

void DRiffBay::TransportRecording()
{
    if (mRecorder) {
        const bool loopIsShort = mTransport->LengthInSeconds() < kShortestLoopForManyTakes;
        if (loopIsShort)
            mOneShot.SetValue(kSwitchOn);
        mRecorder->SetSingleShot(loopIsShort || mOneShot.Equals(kSwitchOn));
    }
    ResetEffectsForStart();
}

void DRiffBay::TargetValueChanged(const DMessagePtr& message)
{
    if (mBackupPresets && message->Has(mBackupPresets->Path())) {
        ApplyChosenBackup();
    } else if (const std::string* oneShot = message->PeekString(mOneShot.Path())) {
        if (mRecorder)
            mRecorder->SetSingleShot(*oneShot == kSwitchOn);
    } else {
        FollowOrderTable(message);
        if (!FollowListTable(message))
            HandleTransportMessage(message);
    }
}

} // namespace marrowfen
