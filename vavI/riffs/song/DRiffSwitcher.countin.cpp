#include "riffs/song/DRiffSwitcher.h"

#include "backing/DMultiRexBay.h"
#include "backing/DReWireBay.h"
#include "backing/drums/DDrummerBay.h"
#include "backing/drums/DMetronome.h"
#include "foundation/AudioThreadRules.h"
#include "riffs/DRiffBay.h"
#include "riffs/DeviceLatency.h"
#include "riffs/song/RiffControl.h"

namespace marrowfen {

namespace {

constexpr int64_t kCountInBars = 2;
constexpr char kCountInPart[] = "Count In";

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

/// Gives the playing riff's "leadin" its choices, and answers with them.
DStringList DRiffSwitcher::OfferLeadIns()
{
    DStringList choices = {DRiffBay::kNoLeadIn, kLeadInMetronome, kLeadInDrummerPart, kLeadInDrummerCount};
    for (const auto& riff : mRiffs)
        if (riff.get() != mPlayingRiff)
            choices.push_back(riff->GetTitle());
    GetPlayingRiff()->LeadInNode().SetChoices(choices);
    return choices;
}

void DRiffSwitcher::UpdateLeadInList()
{
    if (!mPlayingRiff)
        return;
    const DStringList choices = OfferLeadIns();
    DControlStringNode& leadIn = GetPlayingRiff()->LeadInNode();
    if (std::ranges::find(choices, leadIn.GetValue()) == choices.end())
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

/// Gives the lead-in riff the current riff's tempo, meter and sounds, with only the chosen instrument on. This is done
/// whenever one of them changes, so that the drum part is loaded before Record is pressed.
void DRiffSwitcher::PrepareLeadIn()
{
    if (mLeadInHeld) {
        mLeadInDue = true;
        return;
    }
    DRiffBay* riff = mCurrentRiff;
    if (!riff)
        return;
    DRiffBay& leadIn = *mLeadInRiff;

    const DMessagePtr values = MakeMessage(kMsgReadState);
    if (!riff->IsSongLayersRiff()) {
        riff->GetTransport()->WriteMeta(values);
        riff->GetMetronome()->WriteMeta(values);
        riff->GetDrummerBay()->WriteMeta(values);
        values->ReplaceKeyPrefix(riff->Path(), leadIn.Path());
        values->RemoveItem(leadIn.GetTransport()->LengthNode().Path());
    }

    const std::string choice = riff->LeadInNode().GetValue();
    const DDrummerBay& drums = *leadIn.GetDrummerBay();
    if (choice == DRiffBay::kNoLeadIn || choice == kLeadInMetronome) {
        values->RemoveItem(drums.DrummerNode().Path());
        values->RemoveItem(drums.PartNode().Path());
    } else if (choice == kLeadInDrummerCount) {
        if (!HasCountInPart(*riff))
            values->SetString(drums.DrummerNode().Path(), kDemoDrumSession);
        values->SetString(drums.PartNode().Path(), kCountInPart);
    }

    WritePower(*values, *leadIn.GetMetronome(), choice == kLeadInMetronome);
    WritePower(*values, *drums.GetDrummer(), choice == kLeadInDrummerPart || choice == kLeadInDrummerCount);
    WritePower(*values, *leadIn.GetReWireBay(), false);
    WritePower(*values, *leadIn.GetRexBay(), false);
    leadIn.ReadMeta(values);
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

void DRiffSwitcher::StartInstrumentCountIn()
{
    PrepareLeadIn();
    DTransportNode& transport = *mLeadInRiff->GetTransport();
    transport.SetLength(kCountInBars);
    transport.SetSamplePosition(0);
    GetCurrentRiff()->SetPosition(kPrimeLater, 0);
    PostStatus("LEAD IN");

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
    // It sounds from the next block on, which is too soon to leave its layers to the file loop.
    leadIn.SetPosition(kPrimeNow, 0);
    GetCurrentRiff()->SetPosition(kPrimeLater, 0);
    PostStatus("LEAD IN - RECORDING ON RIFF: " + leadIn.GetTitle());

    mLeadInPlaylist.Clear();
    mLeadInPlaylist.AppendRiff(&leadIn);
    mLeadInPlaylist.AppendRiff(mCurrentRiff);
    // This edit keeps LoopStep going after the switch, until it has released the counting riff.
    mLeadInPlaylist.AppendRiff(mCurrentRiff);
    mQueuedRiff = &leadIn;
    leadIn.GetTransport()->Record();
    mLoopTransport.SetSamplePosition(0);
}

/// Stops whichever riffs a count-in has started or cued, other than the playing one.
void DRiffSwitcher::AbandonCountIn()
{
    ReleaseTailRiff();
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
