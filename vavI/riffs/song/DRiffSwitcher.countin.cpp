#include "riffs/song/DRiffSwitcher.h"

#include "backing/DMultiRexBay.h"
#include "backing/DReWireBay.h"
#include "backing/drums/DDrummerBay.h"
#include "backing/drums/DMetronome.h"
#include "foundation/AudioThreadRules.h"
#include "foundation/DMessageFunctor.h"
#include "riffs/DRiffBay.h"
#include "riffs/DeviceLatency.h"
#include "riffs/song/RiffControl.h"

namespace marrowfen {

namespace {

constexpr int64_t kCountInBars = 2;
constexpr char kCountInPart[] = "Count In";
/// The first lead-ins offered, before the titles of the riffs.
constexpr std::string_view kFirstLeadIns[] = {DRiffBay::kNoLeadIn, kLeadInMetronome, kLeadInDrummerPart,
                                              kLeadInDrummerCount};

bool IsInstrumentLeadIn(const std::string& choice)
{
    return choice == kLeadInMetronome || choice == kLeadInDrummerPart || choice == kLeadInDrummerCount;
}

bool HasCountInPart(const DRiffBay& riff)
{
    DStringList parts;
    if (const DDrummerBay* drums = riff.GetDrummerBay())
        drums->PartNode().GetChoices(parts);
    return std::ranges::find(parts, kCountInPart) != parts.end();
}

void WritePower(DMessage& values, const DBay& instrument, bool on)
{
    values.SetString(instrument.Path() + ".power", on ? kSwitchOn : kSwitchOff);
}

} // namespace

/// Gives the playing riff's "leadin" its choices.
void DRiffSwitcher::OfferLeadIns()
{
    DStringList choices(std::begin(kFirstLeadIns), std::end(kFirstLeadIns));
    for (const auto& riff : mRiffs)
        if (riff.get() != mPlayingRiff)
            choices.push_back(riff->GetTitle());
    GetPlayingRiff()->LeadInNode().SetChoices(choices);
}

/// Whether the riff's "leadin" has the choices that OfferLeadIns would give it while it plays. Building and announcing
/// them again, unchanged, cost the audio thread a few allocations at every switch.
bool DRiffSwitcher::OffersLeadIns(DRiffBay& playing) const
{
    return playing.LeadInNode().TestChoices([&](const DStringList& choices) {
        const auto first = std::begin(kFirstLeadIns), last = std::end(kFirstLeadIns);
        if (choices.size() < std::size(kFirstLeadIns) || !std::equal(first, last, choices.begin()))
            return false;
        auto title = choices.begin() + std::ssize(kFirstLeadIns);
        for (const auto& riff : mRiffs)
            if (riff.get() != &playing && (title == choices.end() || !riff->TitleNode().Equals(*title++)))
                return false;
        return title == choices.end();
    });
}

void DRiffSwitcher::UpdateLeadInList()
{
    DRiffBay* playing = mPlayingRiff;
    if (!playing)
        return;
    if (!OffersLeadIns(*playing))
        OfferLeadIns();
    DControlStringNode& leadIn = playing->LeadInNode();
    const auto chosen = [&](const DStringList& choices) {
        return std::ranges::any_of(choices, [&](const std::string& choice) { return leadIn.Equals(choice); });
    };
    if (!leadIn.TestChoices(chosen))
        leadIn.SetValue(kLeadInMetronome);
}

bool DRiffSwitcher::AffectsLeadIn(const DMessage& notice) const
{
    DRiffBay& riff = *mCurrentRiff;
    if (riff.IsSongLayersRiff())
        return false;
    const DDrummerBay& drums = *riff.GetDrummerBay();
    const auto nodes = {&drums.PartNode(), &drums.DrummerNode(), &riff.GetMetronome()->PartNode(), &riff.LeadInNode()};
    return std::ranges::any_of(nodes, [&](const DNode* node) { return notice.PeekString(node->Path()) != nullptr; });
}

// The lead-in riff takes the current riff's tempo, meter and sounds, with only the chosen instrument on. This is done
// whenever one of them changes, so that the drum part is loaded before Record is pressed. Copying the sounds' settings
// costs a few hundred allocations, so the engine's thread takes the tempo and meter alone and leaves the rest to the
// main thread, as a window would set them.
void DRiffSwitcher::AskForLeadIn()
{
    if (mLeadInHeld) {
        mLeadInDue = true;
        return;
    }
    const DRiffBay* riff = mCurrentRiff;
    if (!riff || !mLeadInRiff)
        return;
    if (!riff->IsSongLayersRiff())
        TakeTempoAndMeter(*mLeadInRiff->GetTransport(), *riff->GetTransport());
    ++mLeadInAsked;
    SendLeadInJob();
}

// A job on its way serves every request until it ends. Sending waits for no lock, so a request that finds the tree
// lock held, or one that came as the job ended, is sent again in a later block.
void DRiffSwitcher::SendLeadInJob()
{
    if (mLeadInJob.use_count() == 1)
        (void)TrySendMessage(FindNode(kPathApp), mLeadInJob);
}

DMessagePtr DRiffSwitcher::MakeLeadInJob() const
{
    auto prepare = [anchor = mLeadInAnchor] {
        const DScopedLock lock(anchor->lock);
        if (DRiffSwitcher* switcher = anchor->switcher)
            switcher->PrepareAskedLeadIns();
    };
    return MakeRepeatingFunctionMessage(std::make_shared<DLambdaFunctor<decltype(prepare)>>(std::move(prepare)));
}

void DRiffSwitcher::PrepareAskedLeadIns()
{
    for (uint64_t asked = mLeadInAsked; asked != mLeadInPrepared; asked = mLeadInAsked) {
        PrepareLeadIn();
        mLeadInPrepared = asked;
    }
}

void DRiffSwitcher::PrepareLeadIn()
{
    const std::shared_ptr<DRiffBay> owner = CurrentRiffOwner();
    if (!owner)
        return;
    DRiffBay& riff = *owner;
    DRiffBay& leadIn = *mLeadInRiff;

    const DMessagePtr values = MakeMessage(kMsgReadState);
    if (!riff.IsSongLayersRiff()) {
        riff.GetMetronome()->WriteMeta(values);
        riff.GetDrummerBay()->WriteMeta(values);
        values->ReplaceKeyPrefix(riff.Path(), leadIn.Path());
    }

    const std::string choice = riff.LeadInNode().GetValue();
    const DDrummerBay& drums = *leadIn.GetDrummerBay();
    if (choice == DRiffBay::kNoLeadIn || choice == kLeadInMetronome) {
        values->RemoveItem(drums.DrummerNode().Path());
        values->RemoveItem(drums.PartNode().Path());
    } else if (choice == kLeadInDrummerCount) {
        if (!HasCountInPart(riff))
            values->SetString(drums.DrummerNode().Path(), kDemoDrumSession);
        values->SetString(drums.PartNode().Path(), kCountInPart);
    }

    WritePower(*values, *leadIn.GetMetronome(), choice == kLeadInMetronome);
    WritePower(*values, *drums.GetDrummer(), choice == kLeadInDrummerPart || choice == kLeadInDrummerCount);
    WritePower(*values, *leadIn.GetReWireBay(), false);
    WritePower(*values, *leadIn.GetRexBay(), false);
    leadIn.ReadMeta(values);
}

/// Held for as long as the main thread reads the riff, which the engine's thread may meanwhile take out of the song.
std::shared_ptr<DRiffBay> DRiffSwitcher::CurrentRiffOwner() const
{
    const DScopedLock lock(mSongLock);
    const DRiffBay* riff = mCurrentRiff;
    if (riff && riff == mSongLayersRiff)
        return mSongLayersOwner;
    const auto found = std::ranges::find_if(mRiffs, [&](const auto& owner) { return owner.get() == riff; });
    return riff && found != mRiffs.end() ? *found : nullptr;
}

/// Null when the choice names an instrument.
DRiffBay* DRiffSwitcher::FindLeadInRiff(const std::string& title) const
{
    if (IsInstrumentLeadIn(title))
        return nullptr;
    const auto found = std::ranges::find_if(
        mRiffs, [&](const auto& riff) { return riff.get() != mCurrentRiff && riff->TitleNode().Equals(title); });
    return found == mRiffs.end() ? nullptr : found->get();
}

// The count-in plays the lead-in as it stands, which the main thread keeps ready. It waits only for a preparation that
// is still on its way, as after a change just before the click; the one asked for here brings over what the lead-in
// does not follow, such as the metronome's volume.
void DRiffSwitcher::StartInstrumentCountIn()
{
    const bool onItsWay = IsLeadInOnItsWay();
    AskForLeadIn();
    GetCurrentRiff()->SetPosition(kPrimeLater, 0);
    PostStatus("LEAD IN");
    mCountingRiff = nullptr;
    if (onItsWay && MayWaitForLayers())
        return Await(AwaitedStart::CountIn);
    BeginInstrumentCountIn();
}

void DRiffSwitcher::BeginInstrumentCountIn()
{
    DTransportNode& transport = *mLeadInRiff->GetTransport();
    transport.SetLength(kCountInBars);
    transport.SetSamplePosition(0);

    mLeadInPlaylist.Clear();
    mLeadInPlaylist.AppendRiff(mLeadInRiff.get());
    mLeadInPlaylist.AppendRiff(mCurrentRiff);
    mQueuedRiff = mLeadInRiff.get();
    transport.Play();
    mLoopTransport.SetSamplePosition(0);
}

/// What is played over the counting riff is recorded on it, so that a phrase can begin before the bar line.
void DRiffSwitcher::StartRiffCountIn(DRiffBay& leadIn)
{
    // It sounds from the next block on, so unless its layers are ready at its start, it waits for the file loop.
    leadIn.SetPosition(kPrimeLater, 0);
    GetCurrentRiff()->SetPosition(kPrimeLater, 0);
    PostStatus("LEAD IN - RECORDING ON RIFF: " + leadIn.GetTitle());
    mCountingRiff = &leadIn;
    if (MayWaitForLayers() && !leadIn.IsPrimedAt(0))
        return Await(AwaitedStart::CountIn);
    BeginRiffCountIn(leadIn);
}

void DRiffSwitcher::BeginRiffCountIn(DRiffBay& leadIn)
{
    mLeadInPlaylist.Clear();
    mLeadInPlaylist.AppendRiff(&leadIn);
    mLeadInPlaylist.AppendRiff(mCurrentRiff);
    // This edit keeps LoopStep going after the switch, until it has released the counting riff.
    mLeadInPlaylist.AppendRiff(mCurrentRiff);
    mQueuedRiff = &leadIn;
    leadIn.GetTransport()->Record();
    mLoopTransport.SetSamplePosition(0);
}

bool DRiffSwitcher::IsCountInReady() const
{
    const DRiffBay* counting = mCountingRiff;
    return counting ? counting->IsPrimedAt(0) : !IsLeadInOnItsWay();
}

/// Unless the recording has been stopped or changed to play meanwhile.
void DRiffSwitcher::MakeAwaitedCountIn()
{
    DRiffBay* current = mCurrentRiff;
    if (mPlayState != PlayState::Loop || !IsLoopRecording() || !current || mPlayingRiff != current ||
        !current->GetTransport()->ModeIs(kModeStop) || !mLeadInPlaylist.IsEmpty())
        return;
    if (DRiffBay* counting = mCountingRiff)
        BeginRiffCountIn(*counting);
    else
        BeginInstrumentCountIn();
}

/// Stops whichever riffs a count-in has started or cued, other than the playing one.
void DRiffSwitcher::AbandonCountIn()
{
    ReleaseTailRiff();
    mCountingRiff = nullptr;
    for (const auto& edit : mLeadInPlaylist.Edits())
        if (edit.item != mPlayingRiff)
            RewindRiff(*edit.item);
    mLeadInPlaylist.Clear();
    mQueuedRiff = nullptr;
}

void DRiffSwitcher::LoopStep(int64_t frames)
{
    if (mLeadInPlaylist.IsEmpty())
        return;
    const int64_t position = mLoopTransport.GetSamplePosition();
    const int64_t distance = mLeadInPlaylist.Edits().front().start - position;

    // A switch at the very end of the coming block is due now, because the loop transport wraps there. The riff then
    // starts a whole block early. As in a song, a switch touches no disk, but its notices may allocate.
    if (distance <= frames) {
        const DAudioChange switching;
        TakeNextLeadInEdit(position, frames);
    } else if (distance < kLookAheadBlocks * frames && !mQueuedRiff) {
        const DAudioChange cueing;
        CueRiff(mLeadInPlaylist.FirstItem(), (distance - 1) % frames + 1);
    } else if (mTailRiff) {
        // The end of its take arrives a round trip after its last frame has been played.
        const DTransportNode& tail = *mTailRiff->GetTransport();
        if (tail.GetSamplePosition() > tail.LengthInSamples() + DeviceLatency::Of(*this).RoundTrip()) {
            const DAudioChange releasing;
            ReleaseTailRiff();
        }
    }
}

void DRiffSwitcher::TakeNextLeadInEdit(int64_t position, int64_t frames)
{
    const int64_t framesEarly = std::max<int64_t>(mLeadInPlaylist.Edits().front().start - position, 0);
    DRiffBay* next = mLeadInPlaylist.RemoveFirstEdit();
    const bool playsOn = next == mPlayingRiff;
    SwitchToRiff(next, framesEarly);
    if (playsOn)
        return;

    if (next != mLeadInRiff.get())
        AnnounceCurrentRiff(next);
    SyncLoopTransport();
    TakeMode(*next->GetTransport(), mLoopTransport.GetMode());
    if (position > frames)
        PostClearStatus();
}

} // namespace marrowfen
