#include "riffs/song/DRiffSwitcher.h"

#include "backing/drums/DDrummerBay.h"
#include "backing/drums/DMetronome.h"
#include "engine/EngineMessages.h"
#include "riffs/DRiffBay.h"
#include "riffs/recorder/DRiffRecorderBay.h"
#include "riffs/song/RiffControl.h"

namespace marrowfen {

namespace {

constexpr int kLoopTransportKind = 1;
constexpr int kSongTransportKind = 2;
constexpr int64_t kInitialLoopBars = 16;

/// What the switcher observes of each riff, for the current riff's sake.
std::vector<DNode*> FollowedNodes(DRiffBay& riff)
{
    std::vector<DNode*> nodes = {riff.GetTransport(), &riff.LeadInNode()};
    if (DDrummerBay* drums = riff.GetDrummerBay())
        nodes.insert(nodes.end(), {&drums->DrummerNode(), &drums->PartNode(), &riff.GetMetronome()->PartNode()});
    return nodes;
}

/// The mode that a notice reports, or null. A start that a later change has overtaken must not be acted on, whereas a
/// stop always is: it ends a take and rewinds.
const std::string* ReportedMode(const DMessage& notice, DTransportNode& transport)
{
    const std::string* mode = notice.PeekString(transport.ModeNode().Path());
    return mode && (*mode == kModeStop || transport.ModeIs(*mode)) ? mode : nullptr;
}

} // namespace

DRiffSwitcher::DRiffSwitcher(std::string_view name)
    : DStereoMixerBay(name),
      mLoopTransport("looptp", kEngineSampleRate, /*tracksTicks=*/true, kMaximumBars),
      mSongTransport("songtp", kEngineSampleRate, /*tracksTicks=*/false, kMaximumBars),
      mTransportObserver("transportobserver", this, &DRiffSwitcher::RiffTransportChanged),
      mTitleObserver("titleobserver", this, &DRiffSwitcher::RiffTitleChanged)
{
    for (DControlStringNode* option : {&mTapeMute, &mTapeSolo}) {
        option->SetChoices({kSwitchOff, kSwitchOn});
        AddChild(option);
        option->AddObserver(this);
    }
    AddChild(mCurrentRiffAlias);

    mLoopTransport.SetKind(kLoopTransportKind);
    mLoopTransport.SetLength(kInitialLoopBars);
    mSongTransport.SetKind(kSongTransportKind);
    for (DTransportNode* transport : {&mLoopTransport, &mSongTransport}) {
        AddChild(transport);
        transport->AddObserver(this);
    }

    AddChild(mTransportObserver);
    AddChild(mTitleObserver);
    SetOwnEnabled(true);
    SetTransportPointer(&mLoopTransport);
}

DRiffSwitcher::~DRiffSwitcher()
{
    const DScopedLock lock(mLeadInAnchor->lock);
    mLeadInAnchor->switcher = nullptr;
}

void DRiffSwitcher::Init(const DMessagePtr& settings)
{
    DStereoMixerBay::Init(settings);
    mQueuedRiff = nullptr; // It was cued for the old block size.
    if (!mLeadInRiff)
        BuildLeadInRiff();
}

void DRiffSwitcher::BuildLeadInRiff()
{
    mLeadInRiff = std::make_unique<DRiffBay>("LEADIN", nullptr, "", "", nullptr, /*layerCount=*/0,
                                             /*songLayers=*/false, /*useFloat=*/false);
    const std::string& name = mLeadInRiff->Name();
    mLeadInRiff->SetSwitcherChannel(GetChannel(AddChannel("leadin", /*stereo=*/true)));
    SilenceRiff(*mLeadInRiff);

    DBay& parent = *GetParentBay();
    parent.AddBay(*mLeadInRiff);
    parent.Connect("input", "input1", name, "inputLeft");
    parent.Connect("input", "input2", name, "inputRight");
    parent.Connect(name, "outputLeft", Name(), "leadinLeft");
    parent.Connect(name, "outputRight", Name(), "leadinRight");
}

// The riffs are processed before the switcher, so what a step changes takes effect in the next block.
void DRiffSwitcher::Process()
{
    DStereoMixerBay::Process();
    if (IsLeadInOnItsWay())
        SendLeadInJob();
    const int64_t frames = RequestedFrames();
    if (frames == 0)
        return;

    StepAwaitedStart(frames);
    switch (mPlayState) {
    case PlayState::Loop:
        return LoopStep(frames);
    case PlayState::Song:
        return SongStep(frames);
    case PlayState::SongLayers:
        mSongTransport.Advance(frames);
        SongStep(frames);
        if (IsLoopRecording() && mSongTransport.GetSamplePosition() > mSongTransport.LengthInSamples())
            TakeLengthCovering(mSongTransport, mSongTransport.GetSamplePosition());
        return;
    case PlayState::Stopped:
        return;
    }
}

void DRiffSwitcher::Handle(const DMessagePtr& message)
{
    switch (message->What()) {
    case kMsgAddRiff:
    case kMsgAddCopiedRiff:
        return HandleAddRiff(*message);
    case kMsgSelectRiff:
        return SelectRiff(message->Has(kKeyRiff) ? message->GetNode<DRiffBay>(kKeyRiff) : GetCurrentRiff());
    case kMsgRemoveRiff:
        return HandleRemoveRiff(*message);
    case kMsgSongPlaylistChanged:
    case kMsgServerSongPlaylist:
        return ReadMeta(message);
    case kMsgAddSongEdit:
        if (auto* riff = message->GetNode<DRiffBay>(kKeyRiff); IsInSong(riff))
            AddSongEdit(*riff, *message);
        return ReportPlaylistChange();
    case kMsgRemoveSongEdit:
        if (IsInSong(message->GetNode<DRiffBay>(kKeyRiff)))
            RemoveSongEdit(message->Int64Or(kKeyEditStart, 0));
        return ReportPlaylistChange();
    case kMsgUpdateSongLength:
        UpdateSongLength();
        return;
    case kMsgDrumSessionList:
        if (const auto* sessions = message->FindObject<DStringList>(kKeySessions))
            for (const auto& riff : mRiffs)
                riff->GetDrummerBay()->SetDrummerList(*sessions);
        return;
    case kMsgSetSongPosition:
        if (const auto position = message->FindInt64(kKeySongPosition))
            SetSongPosition(*position, /*resume=*/false);
        return;
    case kMsgRecordSettings:
        return ReportRecordSettings();
    default:
        DStereoMixerBay::Handle(message);
    }
}

void DRiffSwitcher::HandleCommand(const std::string& command, const DMessagePtr& message)
{
    static constexpr std::pair<std::string_view, void (DRiffSwitcher::*)()> kCommands[] = {
        {kCmdPlayToggle, &DRiffSwitcher::TogglePlay},
        {kCmdRecordToggle, &DRiffSwitcher::ToggleRecord},
        {kCmdFastForward, &DRiffSwitcher::FastForward},
        {kCmdRewind, &DRiffSwitcher::Rewind},
        {kCmdUpdateLeadInList, &DRiffSwitcher::UpdateLeadInList},
    };
    for (const auto& [name, action] : kCommands)
        if (command == name)
            return (this->*action)();
    DStereoMixerBay::HandleCommand(command, message);
}

void DRiffSwitcher::TargetValueChanged(const DMessagePtr& message)
{
    if (IsSongLayersCurrent() && !GetCurrentRiff()->LeadInNode().Equals(kLeadInNotAvailable))
        DisableLeadIn(*mCurrentRiff);

    if (message->PeekString(mTapeMute.Path())) {
        ApplySongLayersMute();
    } else if (message->PeekString(mTapeSolo.Path())) {
        ApplySongLayersSolo();
    } else if (const std::string* loopMode = ReportedMode(*message, mLoopTransport)) {
        if (IsSongLayersCurrent())
            TapeModeChanged(*loopMode);
        else
            LoopModeChanged(*loopMode);
    } else if (const auto ticks = mLoopTransport.ReportedPosition(*message)) {
        // While the song plays, its position alone says where the riffs are.
        if (mCurrentRiff && mPlayState != PlayState::Song)
            FollowLoopPosition(*ticks);
    } else if (const std::string* songMode = ReportedMode(*message, mSongTransport)) {
        SongModeChanged(*songMode);
    } else if (!mCurrentRiff) {
        DStereoMixerBay::TargetValueChanged(message);
    } else if (mSongTransport.IsStopped() && AffectsLeadIn(*message)) {
        AskForLeadIn();
    }

    if (mCurrentRiff)
        FollowCurrentRiff(message);
}

void DRiffSwitcher::ApplySongLayersMute()
{
    // A suspended riff's channel has to stay shut.
    if (DRiffBay* riff = mSongLayersRiff)
        riff->GetSwitcherChannel()->SetMute(mTapeMute.Equals(kSwitchOn) || riff->IsSuspended());
}

void DRiffSwitcher::ApplySongLayersSolo()
{
    if (DRiffBay* riff = mSongLayersRiff)
        riff->GetSwitcherChannel()->SetSolo(mTapeSolo.Equals(kSwitchOn));
}

void DRiffSwitcher::SetPlayingRiff(DRiffBay* riff, bool stopPrevious)
{
    if (!riff)
        return;
    OpenRiff(*riff, stopPrevious);
    UpdateLeadInList();
}

void DRiffSwitcher::OpenRiff(DRiffBay& riff, bool stopPrevious)
{
    if (DRiffBay* previous = mPlayingRiff.exchange(&riff); previous && previous != &riff) {
        previous->GetTransport()->SetLoop(false);
        if (stopPrevious)
            ParkRiff(*previous);
    }
    riff.Resume();
    riff.GetTransport()->SetLoop(true);
    riff.GetSwitcherChannel()->SetMute(false);
}

void DRiffSwitcher::ReleaseTailRiff()
{
    if (DRiffBay* riff = std::exchange(mTailRiff, nullptr)) {
        RewindRiff(*riff);
        SilenceRiff(*riff);
    }
}

/// A riff can only be started between blocks. So it is started `framesEarly` before its first frame is due, from as far
/// before its beginning.
void DRiffSwitcher::CueRiff(DRiffBay* riff, int64_t framesEarly)
{
    if (DRiffBay* playing = mPlayingRiff)
        playing->GetTransport()->SetLoop(riff == playing);

    if (riff == mTailRiff)
        return ReleaseTailRiff(); // It is cued in the next step, when it has heard that it was stopped.
    if (riff != mPlayingRiff)
        riff->SetPosition(kPrimeLater, -framesEarly);
    mQueuedRiff = riff;
}

/// The riff takes over in the coming block, and the one before it sounds on to its end.
void DRiffSwitcher::SwitchToRiff(DRiffBay* riff, int64_t framesEarly)
{
    ReleaseTailRiff();
    const bool cued = mQueuedRiff.exchange(nullptr) == riff;
    if (riff == mPlayingRiff)
        return riff->GetTransport()->SetLoop(true);

    // There is no time for a cue after a seek to just before the switch, or after a very short riff. A riff at rest is
    // ready at its start all the same; any other has its layers come in as the file loop catches up with them.
    if (!cued || riff->GetTransport()->GetSamplePosition() != -framesEarly)
        riff->SetPosition(kPrimeLater, -framesEarly);

    const bool leavesLeadIn = mPlayingRiff == mLeadInRiff.get();
    if (!leavesLeadIn)
        mTailRiff = mPlayingRiff;
    SetPlayingRiff(riff, leavesLeadIn);
}

void DRiffSwitcher::SilenceAllRiffs()
{
    for (const auto& riff : mRiffs)
        SilenceRiff(*riff);
    if (mSongLayersRiff)
        SilenceRiff(*mSongLayersRiff);
}

void DRiffSwitcher::ShowRiff(DRiffBay* riff)
{
    if (!riff)
        return;
    mCurrentRiff = riff;
    if (mPlayState == PlayState::Stopped)
        AskForLeadIn();
    AnnounceCurrentRiff(riff);
}

// At the user's choice, not at each switch of a playing song, whose blocks may not allocate: the riff that the song
// stops on still has the file that its first take needs, and each take has its pool make the next.
void DRiffSwitcher::ChooseRiffToRecord(DRiffBay* riff)
{
    if (DRiffBay* previous = std::exchange(mRiffToRecord, riff); previous != riff) {
        KeepTakeFilesFor(previous, false);
        KeepTakeFilesFor(riff, true);
    }
}

void DRiffSwitcher::KeepTakeFilesFor(DRiffBay* riff, bool canRecord)
{
    if (DRiffRecorderBay* recorder = riff ? riff->GetRecorder() : nullptr)
        recorder->SetCanRecord(canRecord);
}

// Every riff is followed from the start, and the notices of the others are ignored: moving the observing to the riff
// that is shown cost each switch and click ten changes of the tree's links, under its lock, and a fresh state for every
// view of the riff's lead-in and drums, on the audio thread.
void DRiffSwitcher::FollowRiff(DRiffBay& riff, bool follow)
{
    for (DNode* node : FollowedNodes(riff)) {
        if (follow)
            node->AddObserver(this);
        else
            node->RemoveObserver(this);
    }
}

void DRiffSwitcher::AnnounceCurrentRiff(DRiffBay* riff)
{
    if (!riff)
        return;
    mCurrentRiffAlias.SetTarget(riff);
    NotifyObservers(CurrentRiffNotice(*riff));
}

const DMessagePtr& DRiffSwitcher::CurrentRiffNotice(const DRiffBay& riff)
{
    return mCurrentRiffNotices.For(&riff, [&riff] { return MakeMessage(kMsgCurrentRiff, {{kKeyRiff, &riff}}); });
}

void DRiffSwitcher::SyncLoopTransport()
{
    const bool songLayers = IsSongLayersCurrent();
    const DRiffBay* riff = songLayers ? mCurrentRiff : mPlayingRiff;
    if (!riff)
        return;

    const DTransportNode& source = *riff->GetTransport();
    const int64_t ticks = source.GetTickPosition();
    mLoopTransport.SetLengthFixed(songLayers);
    TakeLength(mLoopTransport, source.GetLength());
    TakeTempoAndMeter(mLoopTransport, source);
    if (!songLayers)
        mLoopTransport.SetTickPosition(ticks);
}

/// A seek's notice may come blocks after the seek, as it does on a loaded machine, and SyncLoopTransport's own seeks
/// are told too. A riff that moves with the loop transport goes where that is now: taken back to where it was, the riff
/// would lag its recorder and its layers by those blocks, and each take with it. A riff at rest goes where the notice
/// says, since the loop transport may run ahead of a start that the switcher has yet to hear of.
void DRiffSwitcher::FollowLoopPosition(int64_t ticks)
{
    DTransportNode& riff = *GetCurrentRiff()->GetTransport();
    const bool inStep = !riff.IsStopped() && !mLoopTransport.IsStopped();
    riff.SetTickPosition(inStep ? mLoopTransport.GetTickPosition() : ticks);
}

void DRiffSwitcher::FollowCurrentRiff(const DMessagePtr& message)
{
    DTransportNode& source = *GetCurrentRiff()->GetTransport();
    const auto changed = [&](const DNode& node) { return message->FindInt64(node.Path()).has_value(); };

    if (const std::string* mode = message->PeekString(source.ModeNode().Path()); mode && source.ModeIs(*mode))
        FollowCurrentRiffMode(*mode);

    if (changed(source.TempoNode()) || changed(source.NumeratorNode()) || changed(source.DenominatorNode())) {
        TakeTempoAndMeter(*mLeadInRiff->GetTransport(), source);
        TakeTempoAndMeter(mLoopTransport, source);
        if (IsSongLayersCurrent())
            TakeTempoAndMeter(mSongTransport, source);
    }
    if (changed(source.LengthNode()))
        TakeLength(mLoopTransport, source.GetLength());

    // A riff's transport says "Locked", which leaves the loop transport free to follow whichever riff plays.
    if (const std::string* lock = message->PeekString(source.LockNode().Path())) {
        if (*lock == "locked")
            mLoopTransport.Lock();
        else
            mLoopTransport.Unlock();
    }
}

/// The recorder ends a recording through the riff's transport: after a single take, or when the slots have run out.
void DRiffSwitcher::FollowCurrentRiffMode(const std::string& mode)
{
    if (IsSongLayersCurrent())
        return;
    // While all is stopped, a riff's "Stop" is the echo of that stop, and would cancel a start that is on its way.
    if (mPlayState == PlayState::Stopped ? mode != kModeStop : IsLoopRecording())
        mLoopTransport.SetMode(mode);
}

} // namespace marrowfen
