#include "riffs/song/DRiffSwitcher.h"

#include "riffs/DCollaboration.h"
#include "riffs/DRiffBay.h"
#include "riffs/song/RiffControl.h"

namespace marrowfen {

namespace {

constexpr int64_t kSixteenthsPerWhole = 16;

struct Meter {
    static Meter Of(const DRiffBay& riff)
    {
        return {riff.GetTransport()->GetTimeSigNumerator(), riff.GetTransport()->GetTimeSigDenominator()};
    }
    int64_t SixteenthsPerBar() const { return kSixteenthsPerWhole / denominator * numerator; }
    bool operator==(const Meter&) const = default;

    int64_t numerator = 4;
    int64_t denominator = 4;
};

/// For a song of mixed meters, the best first. The last fits any length.
constexpr Meter kCommonMeters[] = {{4, 4}, {3, 4}, {1, 8}, {1, 16}};

std::string EditKey(const std::string& songPath, size_t index, const char* field)
{
    return songPath + ".edit" + std::to_string(index) + "." + field;
}

/// The node names of the riffs that a saved playlist places, in order.
DStringList ReadRiffNames(const DMessage& message, const std::string& switcherPath)
{
    DStringList names;
    for (size_t index = 0;; ++index) {
        std::string name = message.StringOr(EditKey(kServerSongPath, index, kKeyRiff),
                                            message.StringOr(EditKey(switcherPath, index, kKeyRiff)));
        if (name.empty())
            return names;
        names.push_back(std::move(name));
    }
}

} // namespace

void DRiffSwitcher::CopySongPlaylist(DEditList<DRiffBay*>& target) const
{
    const DScopedLock lock(mSongLock);
    target.AppendCopies(mSongPlaylist);
}

int64_t DRiffSwitcher::UpdateSongLength()
{
    int64_t end = 0;
    {
        const DScopedLock lock(mSongLock);
        end = std::max(mSongPlaylist.End(), mSongLayersOwner ? mSongLayersOwner->GetRecordedLength() : 0);
    }
    if (!mUseExportPlaylist && end != mSongTransport.LengthInSamples())
        TakeLengthCovering(mSongTransport, end);
    return end;
}

int64_t DRiffSwitcher::PlayedEnd()
{
    if (!mUseExportPlaylist)
        return UpdateSongLength();
    const DScopedLock lock(mSongLock);
    return mExportPlaylist.End();
}

int64_t DRiffSwitcher::GetSongTempo() const
{
    const DScopedLock lock(mSongLock);
    return mSongPlaylist.IsEmpty() ? 0 : mSongPlaylist.FirstItem()->GetTransport()->GetTempo();
}

bool DRiffSwitcher::HasTempoChanges() const
{
    const DScopedLock lock(mSongLock);
    return std::ranges::any_of(mSongPlaylist.Edits(), [tempo = GetSongTempo()](const DRiffPlaylist::Edit& edit) {
        return edit.item->GetTransport()->GetTempo() != tempo;
    });
}

int64_t DRiffSwitcher::GetSongLengthInBars() const
{
    const DScopedLock lock(mSongLock);
    int64_t bars = 0;
    for (const auto& edit : mSongPlaylist.Edits())
        bars += edit.item->GetTransport()->GetLength();
    return bars;
}

void DRiffSwitcher::GetSongMeter(int64_t& numerator, int64_t& denominator, int64_t& bars) const
{
    const DScopedLock lock(mSongLock);
    Meter meter = mSongPlaylist.IsEmpty() ? Meter{} : Meter::Of(*mSongPlaylist.FirstItem());
    bool mixed = false;
    int64_t sixteenths = 0;
    for (const auto& edit : mSongPlaylist.Edits()) {
        mixed |= Meter::Of(*edit.item) != meter;
        sixteenths += Meter::Of(*edit.item).SixteenthsPerBar() * edit.item->GetTransport()->GetLength();
    }

    if (mixed)
        meter = *std::ranges::find_if(kCommonMeters, [&](Meter m) { return sixteenths % m.SixteenthsPerBar() == 0; });
    numerator = meter.numerator;
    denominator = meter.denominator;
    bars = mixed ? sixteenths / meter.SixteenthsPerBar() : GetSongLengthInBars();
}

void DRiffSwitcher::AddExportRiff(DRiffBay* riff)
{
    if (riff)
        mExportPlaylist.AddEdit(riff, 0, riff->GetTransport()->LengthInSamples(), 0);
}

void DRiffSwitcher::RemoveExportRiff()
{
    mExportPlaylist.RippleRemoveEdit(0);
}

void DRiffSwitcher::UseExportPlaylist(bool on)
{
    mUseExportPlaylist = on;
    if (on)
        TakeLengthCovering(mSongTransport, mExportPlaylist.End());
    else
        UpdateSongLength();
}

void DRiffSwitcher::AddSongEdit(DRiffBay& riff, const DMessage& message)
{
    const int64_t start = message.Int64Or(kKeyEditStart, 0);
    const int64_t length = message.Int64Or(kKeyEditLength, 0);
    const auto* sounding = mSongPlaylist.EditHolding(mSongTransport.GetSamplePosition());
    const bool pushesSounding = sounding && sounding->start >= start;

    const size_t editsBefore = mSongPlaylist.Size();
    {
        const DScopedLock lock(mSongLock);
        mSongPlaylist.AddEdit(&riff, start, length, message.Int64Or(kKeyEditOffset, 0));
    }
    riff.AddSongUse();
    if (const bool splitAnEdit = mSongPlaylist.Size() > editsBefore + 1; splitAnEdit)
        mSongPlaylist.ItemAtOrAfter(start + length)->AddSongUse();

    if (start == 0 && mSongLayersRiff)
        TakeTempoAndMeter(*GetSongLayersRiff()->GetTransport(), *riff.GetTransport());
    UpdateSongLength();
    mQueuedRiff = nullptr;
    if (pushesSounding)
        ShiftSongPosition(length);
}

void DRiffSwitcher::RemoveSongEdit(int64_t start)
{
    const auto* sounding = mSongPlaylist.EditHolding(mSongTransport.GetSamplePosition());
    const int64_t soundingStart = sounding ? sounding->start : -1;

    std::optional<DRiffPlaylist::Edit> removed;
    {
        const DScopedLock lock(mSongLock);
        removed = mSongPlaylist.RippleRemoveEdit(start);
    }
    if (!removed)
        return;
    removed->item->RemoveSongUse();
    UpdateSongLength();
    mQueuedRiff = nullptr;

    const bool songPlays = mPlayState == PlayState::Song || mPlayState == PlayState::SongLayers;
    if (soundingStart > removed->End())
        ShiftSongPosition(-removed->length);
    else if (songPlays && soundingStart >= start)
        SetSongPosition(start, /*resume=*/true);
}

/// Follows the edit that is sounding when it has been moved, so that the same music goes on.
void DRiffSwitcher::ShiftSongPosition(int64_t delta)
{
    if (mPlayState == PlayState::Song || mPlayState == PlayState::SongLayers)
        mSongTransport.SetSamplePosition(mSongTransport.GetSamplePosition() + delta);
    if (mPlayState == PlayState::SongLayers)
        mLoopTransport.SetSamplePosition(mSongTransport.GetSamplePosition());
}

DMessagePtr DRiffSwitcher::MakePlaylistNotice(int32_t what) const
{
    DMessagePtr notice = MakeMessage(what);
    notice->SetObject(kKeySongPlaylist, mSongPlaylist);
    return notice;
}

void DRiffSwitcher::ReportPlaylistChange()
{
    const DMessagePtr notice = MakePlaylistNotice(kMsgSongPlaylistChanged);
    if (const auto session = DCollaboration::Current(); session->IsConnected())
        notice->SetInt64(kKeyClientId, session->ClientId());
    else
        MarkModified(Path());
    NotifyObservers(notice);
}

void DRiffSwitcher::RiffTitleChanged(const DMessagePtr& message)
{
    // From the title as it is now: going by the notices, two quick changes would undo each other for ever.
    if (DRiffBay* riff = mCurrentRiff; riff && message->PeekString(riff->TitleNode().Path())) {
        const std::string title = riff->GetTitle();
        if (const std::string unique = MakeUniqueTitle(title, riff); unique != title)
            riff->SetTitle(unique);
        UpdateLeadInList();
    }
    if (!mSongPlaylist.IsEmpty())
        NotifyObservers(MakePlaylistNotice(kMsgSongPlaylistChanged));
}

void DRiffSwitcher::RiffTransportChanged(const DMessagePtr& message)
{
    for (const auto& edit : mSongPlaylist.Edits()) {
        DTransportNode& transport = *edit.item->GetTransport();
        const bool resized = message->FindInt64(transport.LengthNode().Path()).has_value();
        if (resized) {
            const DScopedLock lock(mSongLock);
            mSongPlaylist.SetEditLength(edit.start, transport.LengthInSamples());
        }
        if (resized || message->FindInt64(transport.TempoNode().Path()))
            NotifyObservers(MakePlaylistNotice(kMsgSongPlaylistChanged));
    }
}

void DRiffSwitcher::WriteMeta(const DMessagePtr& message)
{
    const DScopedLock lock(mSongLock);
    for (size_t index = 0; const auto& edit : mSongPlaylist.Edits()) {
        message->SetString(EditKey(Path(), index, kKeyRiff), edit.item->Name());
        message->SetInt64(EditKey(Path(), index, kKeyEditStart), edit.start);
        message->SetInt64(EditKey(Path(), index, kKeyEditLength), edit.length);
        message->SetInt64(EditKey(Path(), index, kKeyEditOffset), edit.offset);
        ++index;
    }
}

// Only the order is read. The riffs know their own lengths, and the edits close up over a riff that is missing.
void DRiffSwitcher::ReadMeta(const DMessagePtr& message)
{
    DRiffPlaylist playlist;
    for (const std::string& name : ReadRiffNames(*message, Path())) {
        if (DRiffBay* riff = FindRiffByName(name)) {
            playlist.AppendRiff(riff);
            riff->AddSongUse();
        }
    }
    for (const auto& edit : mSongPlaylist.Edits())
        edit.item->RemoveSongUse();
    {
        const DScopedLock lock(mSongLock);
        mSongPlaylist = std::move(playlist);
    }
    mQueuedRiff = nullptr;

    UpdateSongLength();
    NotifyObservers(MakePlaylistNotice(kMsgSongPlaylistRead));
    if (message->What() != kMsgServerSongPlaylist)
        SendMessage(DCollaboration::SyncTarget(), message);
}

} // namespace marrowfen
