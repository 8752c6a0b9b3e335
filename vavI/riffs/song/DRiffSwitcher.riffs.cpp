#include "riffs/song/DRiffSwitcher.h"

#include "backing/drums/DDrummerBay.h"
#include "effects/EffectsMessages.h"
#include "foundation/DLooper.h"
#include "foundation/DSemaphore.h"
#include "foundation/DebugLog.h"
#include "foundation/ScopeGuard.h"
#include "riffs/DCollaboration.h"
#include "riffs/DRiffBay.h"
#include "riffs/song/RiffControl.h"

#include <charconv>

namespace marrowfen {

namespace {

/// As long as a quit waits for the engine to stop the song.
constexpr int64_t kEmptyingMicroseconds = 5'000'000;

/// The children of a riff that say how the riff list shows it.
constexpr const char* kListedNodes[] = {"title", "listcolumn", "listrow"};
/// The mode notices of a riff's transport that the main loop may hold at once: a switch starts and stops riffs on the
/// audio thread, many a second in a song that changes riff every bar, while the main loop may lag.
constexpr size_t kModeNoticesHeld = 8;

/// Keeps whole the character that would be cut in two.
size_t CutBefore(const std::string& text, size_t length)
{
    constexpr auto isContinuation = [](char byte) { return (byte & 0xC0) == 0x80; };
    while (length > 0 && length < text.size() && isContinuation(text[length]))
        --length;
    return std::min(length, text.size());
}

/// "Verse" becomes "Verse(1)", and "Verse(1)" becomes "Verse(2)". The base gives way to the number, so that a copy's
/// title is no longer than its original's may be.
std::string NextNumberedTitle(const std::string& title)
{
    constexpr size_t kLongestBareTitle = 3;
    std::string base = title;
    uint64_t next = 1;
    if (title.size() > kLongestBareTitle && title.ends_with(')')) {
        const size_t open = title.find_last_not_of("0123456789", title.size() - 2);
        if (open != std::string::npos && title[open] == '(') {
            uint32_t number = 0;
            const auto parsed = std::from_chars(&title[open + 1], &title.back(), number);
            if (parsed.ec != std::errc::result_out_of_range) {
                base = title.substr(0, open);
                next = uint64_t{number} + 1;
            }
        }
    }
    const std::string suffix = "(" + std::to_string(next) + ")";
    const size_t room = DRiffBay::kLongestTitle > suffix.size() ? DRiffBay::kLongestTitle - suffix.size() : 0;
    return base.substr(0, CutBefore(base, room)) + suffix;
}

DMessagePtr MakeOwningMessage(int32_t what, const std::shared_ptr<DRiffBay>& riff)
{
    DMessagePtr message = MakeMessage(what, {{kKeyRiff, riff.get()}});
    message->SetObject(kKeyRiffOwner, riff);
    return message;
}

/// Has a shared song's server told of the riff. True when another musician made it.
bool ShareRiff(DRiffBay& riff, DMessage& savedValues)
{
    const auto session = DCollaboration::Current();
    if (!session->IsConnected())
        return false;
    const int64_t clientId = savedValues.Int64Or(kKeyClientId, session->ClientId());
    savedValues.SetInt64(kKeyClientId, clientId);
    session->BridgeRiff(&riff, std::make_shared<DMessage>(savedValues));
    return clientId != session->ClientId();
}

void DropDrumLoader(DRiffBay& riff)
{
    if (DDrummerBay* drums = riff.GetDrummerBay())
        drums->GetDrummer()->SetLoader(nullptr);
}

} // namespace

std::vector<DRiffBay*> DRiffSwitcher::GetRiffs() const
{
    const DScopedLock lock(mSongLock);
    std::vector<DRiffBay*> riffs;
    for (const auto& riff : mRiffs)
        riffs.push_back(riff.get());
    return riffs;
}

size_t DRiffSwitcher::GetRiffCount() const
{
    const DScopedLock lock(mSongLock);
    return mRiffs.size();
}

DRiffBay* DRiffSwitcher::FindRiffByName(std::string_view name) const
{
    const DScopedLock lock(mSongLock);
    const auto found = std::ranges::find(mRiffs, name, &DRiffBay::Name);
    return found == mRiffs.end() ? nullptr : found->get();
}

bool DRiffSwitcher::IsInSong(const DRiffBay* riff) const
{
    const auto isRiff = [&](const auto& other) { return other.get() == riff; };
    return riff && (riff == mSongLayersRiff || std::ranges::any_of(mRiffs, isRiff));
}

std::string DRiffSwitcher::MakeUniqueTitle(std::string title, const DRiffBay* riff) const
{
    const DScopedLock lock(mSongLock);
    const auto hasTitle = [&](const auto& other) { return other.get() != riff && other->TitleNode().Equals(title); };
    while (std::ranges::any_of(mRiffs, hasTitle))
        title = NextNumberedTitle(title);
    return title;
}

// Adding.

void DRiffSwitcher::PostAddRiff(std::shared_ptr<DRiffBay> riff, const DMessagePtr& savedValues, bool shown)
{
    if (riff && mPlayState != PlayState::Stopped)
        StopTransports();
    PostRiff(kMsgAddRiff, std::move(riff), savedValues, shown);
}

void DRiffSwitcher::PostRiffMessage(std::shared_ptr<DRiffBay> riff, const DMessagePtr& savedValues)
{
    PostRiff(kMsgAddCopiedRiff, std::move(riff), savedValues, /*shown=*/true);
}

void DRiffSwitcher::PostRiff(int32_t what, std::shared_ptr<DRiffBay> riff, const DMessagePtr& savedValues, bool shown)
{
    if (!riff)
        return;
    const DMessagePtr message = MakeOwningMessage(what, riff);
    if (!shown)
        message->SetInt32(kKeyRiffUnshown, 1);
    // A copy, since reading rewrites some of the values and the caller may still be using them.
    const auto values = savedValues ? std::make_shared<DMessage>(*savedValues) : MakeMessage();
    riff->OpenSavedLayers(*values, GetParentBay()->Path() + '.' + riff->Name());
    {
        // Its own nodes' notices too, which would have the audio thread handle hundreds as the riff joins.
        const DNode::HandledHere byThisThread(*riff);
        riff->SetUpToJoin(*GetParentBay());
        ReadAhead(*riff, values, *message);
    }
    SendMessage(this, message);
}

// Read here, since its thousands of values took the audio thread milliseconds. A riff of a shared song is read there
// still: the session has to take it in first.
void DRiffSwitcher::ReadAhead(DRiffBay& riff, const DMessagePtr& values, DMessage& message)
{
    if (!DCollaboration::Current()->IsConnected())
        return riff.ReadMeta(values);
    message.SetMessage(kKeyRiffMessage, values);
    HoldUntilRead(values);
}

void DRiffSwitcher::HoldUntilRead(const DMessagePtr& values)
{
    const std::lock_guard lock(mPostedValuesLock);
    std::erase_if(mPostedValues, [](const DMessagePtr& held) { return held.use_count() == 1; });
    mPostedValues.push_back(values);
}

void DRiffSwitcher::HandleAddRiff(const DMessage& message)
{
    const auto* riff = message.FindObject<std::shared_ptr<DRiffBay>>(kKeyRiffOwner);
    if (!riff)
        return;
    const auto session = DCollaboration::Current();
    if (message.What() == kMsgAddRiff && session->IsConnected() && session->IsLoading())
        SendMessageTo(kPathApp, MakeMessage(kMsgLockWindow, {{kKeySource, "PivaneApp::Handle SWITCHERADDRIFF"}}));
    AddRiff(*riff, message.GetMessage(kKeyRiffMessage), message.Int32Or(kKeyRiffUnshown, 0) == 0);
}

void DRiffSwitcher::AddRiff(std::shared_ptr<DRiffBay> riff, const DMessagePtr& unreadValues, bool shown)
{
    if (!riff)
        return;
    FinishPendingStop();
    if (riff->IsSongLayersRiff() && mSongLayersRiff)
        RemoveRiff(mSongLayersRiff, /*notify=*/false, kLocalOrigin);

    // Until it is shown, it can only be chosen.
    KeepTakeFilesFor(riff.get(), false);
    GetParentBay()->AddBay(*riff);
    const bool isRemote = unreadValues && ShareRiff(*riff, *unreadValues);
    if (unreadValues)
        riff->ReadMeta(unreadValues);
    WireRiff(*riff);
    EnlistRiff(riff);
    NotifyObservers(MakeMessage(kMsgRiffAdded, {{kKeyRiff, riff.get()}}));

    if (isRemote) {
        ParkRiff(*riff);
    } else if (!riff->IsSongLayersRiff()) {
        // Its lead-in is not checked yet: while a song is being opened, the riff that it names may be still to come.
        OpenRiff(*riff, /*stopPrevious=*/true);
        OfferLeadIns();
        if (shown) {
            ChooseRiffToRecord(riff.get());
            ShowRiff(riff.get());
        }
        SyncLoopTransport();
    }
}

void DRiffSwitcher::WireRiff(DRiffBay& riff)
{
    const std::string& name = riff.Name();
    riff.SetSwitcherChannel(GetChannel(AddChannel(name, /*stereo=*/true)));

    DBay& parent = *GetParentBay();
    parent.Connect("AMP", "channel1", name, "inputLeft");
    parent.Connect("AMP", "channel2", name, "inputRight");
    parent.Connect(name, "outputLeft", Name(), name + "Left");
    parent.Connect(name, "outputRight", Name(), name + "Right");
}

void DRiffSwitcher::EnlistRiff(std::shared_ptr<DRiffBay> owner)
{
    DRiffBay& riff = *owner;
    {
        const DScopedLock lock(mSongLock);
        if (riff.IsSongLayersRiff()) {
            mSongLayersOwner = std::move(owner);
            mSongLayersRiff = &riff;
        } else {
            mRiffs.push_back(std::move(owner));
        }
    }

    if (riff.IsSongLayersRiff()) {
        TakeTempoAndMeter(mSongTransport, *riff.GetTransport());
        DisableLeadIn(riff);
        ApplySongLayersSolo();
    } else {
        for (const char* name : kListedNodes)
            if (DNode* node = riff.FindChild(name))
                node->AddObserver(&mTitleObserver);
    }
    riff.GetTransport()->AddObserver(&mTransportObserver);
    FollowRiff(riff, /*follow=*/true);
    // So that not even the first switch to the riff builds them.
    mCurrentRiffAlias.PrepareNotice(&riff);
    CurrentRiffNotice(riff);
    riff.GetTransport()->ModeNode().PrepareNotices(kModeNoticesHeld);
}

// Removing.

void DRiffSwitcher::PostRemoveRiff(DRiffBay* riff, int64_t clientId)
{
    if (!riff)
        return;
    StopTransports();
    SendMessage(this, MakeMessage(kMsgRemoveRiff, {{kKeyRiff, riff}, {kKeyClientId, clientId}}));
}

void DRiffSwitcher::HandleRemoveRiff(const DMessage& message)
{
    auto* riff = message.GetNode<DRiffBay>(kKeyRiff);
    if (!IsInSong(riff))
        return;
    RemoveRiff(riff, /*notify=*/true, message.Int64Or(kKeyClientId, kLocalOrigin));

    // If every musician in a session replaced the last riff, the song would get one from each.
    const auto session = DCollaboration::Current();
    if (mRiffs.empty() && !(session->IsConnected() && session->MusicianCount() > 1))
        SendMessageTo(kPathApp, MakeCommand(kCmdNewRiff));
}

void DRiffSwitcher::RemoveRiff(DRiffBay* riff, bool notify, int64_t clientId)
{
    // A stop leaves no riff queued, sounding on or waiting in a count-in.
    StopNow();
    SilenceAllRiffs();
    if (!IsInSong(riff))
        return;

    const bool wasActive = riff == mCurrentRiff || riff == mPlayingRiff;
    std::shared_ptr<DRiffBay> removed = DelistRiff(*riff);
    ForgetRiff(*riff);

    GetParentBay()->UnlinkBay(riff);
    riff->SetSwitcherChannel(nullptr);
    RemoveChannel(riff->Name());

    if (wasActive && notify && !mRiffs.empty())
        SelectRiff(mRiffs.front().get());
    else if (notify)
        UpdateLeadInList();
    UpdateSongLength();
    AnnounceRemoval(removed, notify, clientId);
    TakeApartOnMainThread(std::move(removed));
}

// Detaching and releasing a riff's thousands of nodes took the audio thread several periods. The main loop does it
// after the notices of the removal, which were sent before, and it lets go of the riff there too, as the last holder
// but for those notices.
void DRiffSwitcher::TakeApartOnMainThread(std::shared_ptr<DRiffBay> riff)
{
    DNode* app = FindNode(kPathApp);
    if (!app)
        return DBay::TakeApartUnlinked(*riff);
    SendMessage(app, MakeFunctionMessage([riff = std::move(riff)]() mutable {
                    DBay::TakeApartUnlinked(*riff);
                    riff.reset();
                }));
}

std::shared_ptr<DRiffBay> DRiffSwitcher::DelistRiff(DRiffBay& riff)
{
    FollowRiff(riff, /*follow=*/false);
    riff.GetTransport()->RemoveObserver(&mTransportObserver);
    for (const char* name : kListedNodes)
        if (DNode* node = riff.FindChild(name))
            node->RemoveObserver(&mTitleObserver);

    const DScopedLock lock(mSongLock);
    mSongPlaylist.RemoveItem(&riff);
    if (riff.IsSongLayersRiff()) {
        mSongLayersRiff = nullptr;
        return std::exchange(mSongLayersOwner, nullptr);
    }
    const auto found = std::ranges::find_if(mRiffs, [&](const auto& other) { return other.get() == &riff; });
    std::shared_ptr<DRiffBay> owner = std::move(*found);
    mRiffs.erase(found);
    return owner;
}

void DRiffSwitcher::ForgetRiff(DRiffBay& riff)
{
    riff.GetTransport()->Stop();
    mExportPlaylist.RemoveItem(&riff);
    if (mPlayingRiff == &riff)
        mPlayingRiff = nullptr;
    if (mRiffToRecord == &riff)
        mRiffToRecord = nullptr;
    if (mCurrentRiff == &riff) {
        mCurrentRiff = nullptr;
        mCurrentRiffAlias.SetTarget(nullptr);
    }
}

void DRiffSwitcher::AnnounceRemoval(const std::shared_ptr<DRiffBay>& riff, bool notify, int64_t clientId)
{
    const auto session = DCollaboration::Current();
    const DMessagePtr removal = MakeOwningMessage(kMsgRiffRemoved, riff);
    removal->SetString(kKeyRiffName, riff->IsSongLayersRiff() ? kSongLayersRiffName : riff->Name());
    if (clientId > 0 || session->IsConnected())
        removal->SetInt64(kKeyClientId, clientId > 0 ? clientId : session->ClientId());
    NotifyObservers(removal);

    if (notify) {
        NotifyObservers(MakePlaylistNotice(kMsgSongPlaylistChanged));
        NotifyObservers(MakeOwningMessage(kMsgRiffToDelete, riff));
    }
    if (session->IsConnected())
        session->UnbridgeRiff(riff.get());
}

std::vector<std::shared_ptr<DRiffBay>> DRiffSwitcher::RemoveAllRiffs()
{
    // Held until the engine has let go of them, so that closing their files is never left to the audio thread.
    std::vector<std::shared_ptr<DRiffBay>> riffs;
    {
        const DScopedLock lock(mSongLock);
        riffs = mRiffs;
        if (mSongLayersOwner)
            riffs.push_back(mSongLayersOwner);
    }

    const DLooper* loop = Looper();
    if (!loop || !loop->IsRunning() || loop->IsLoopThread()) {
        EmptySong();
        return riffs;
    }
    // Signalled when the function is freed, which it also is when it is dropped unrun. An engine that hangs empties the
    // song when it wakes, before whatever is posted after.
    const auto done = std::make_shared<DSemaphore>("song emptied");
    Post([this, signal = std::shared_ptr<void>(nullptr, [done](void*) { done->Signal(); })] { EmptySong(); });
    if (done->WaitFor(kEmptyingMicroseconds) == DSemaphore::kTimedOut)
        DebugLog("THE ENGINE DID NOT EMPTY THE SONG IN 5 S\n");
    return riffs;
}

void DRiffSwitcher::EmptySong()
{
    StopNow();
    {
        const DScopedLock lock(mSongLock);
        mSongPlaylist.Clear();
    }
    NotifyObservers(MakePlaylistNotice(kMsgSongPlaylistChanged));
    MarkModified(Path());

    while (DRiffBay* riff = mRiffs.empty() ? GetSongLayersRiff() : mRiffs.back().get()) {
        DropDrumLoader(*riff);
        RemoveRiff(riff, /*notify=*/false, kLocalOrigin);
    }
    if (mLeadInRiff)
        DropDrumLoader(*mLeadInRiff);
    StopAndRewind(mLoopTransport);
    StopAndRewind(mSongTransport);
}

// Selecting.

void DRiffSwitcher::PostSelectRiff(DRiffBay* riff)
{
    if (riff)
        SendMessage(this, MakeMessage(kMsgSelectRiff, {{kKeyRiff, riff}}));
}

void DRiffSwitcher::SelectRiff(DRiffBay* riff)
{
    if (!IsInSong(riff))
        return;
    ChooseRiffToRecord(riff);
    // A song's stop prepares the lead-in for the riff that the song had reached, and then showing the chosen riff does.
    mLeadInHeld = true;
    const ScopeGuard prepareOnce([this] {
        mLeadInHeld = false;
        if (std::exchange(mLeadInDue, false))
            AskForLeadIn();
    });
    FinishPendingStop();
    const PlayState state = mPlayState;
    if (state == PlayState::Loop && !riff->IsSongLayersRiff())
        return ContinueLoopOn(*riff);

    const int64_t songPosition = mSongTransport.GetSamplePosition();
    if (state != PlayState::Stopped) {
        StopNow();
        // Its start waits for this, if it has to.
        RewindRiff(*riff);
    }
    if (!riff->IsSongLayersRiff())
        SetPlayingRiff(riff, /*stopPrevious=*/true);
    ShowRiff(riff);
    SyncLoopTransport();

    if (state == PlayState::Song && riff->IsSongLayersRiff())
        SetSongPosition(songPosition, /*resume=*/false);
    if (state != PlayState::Stopped)
        mLoopTransport.Play();
}

void DRiffSwitcher::ContinueLoopOn(DRiffBay& riff)
{
    const bool sounds = IsSounding(&riff);
    AbandonCountIn();
    mLoopTransport.Play();
    mLoopTransport.SetSamplePosition(0);
    if (DRiffBay* playing = mPlayingRiff)
        playing->GetTransport()->SetSamplePosition(0);

    // Its layers have been read past the start, which they cannot be made ready for while it sounds.
    if (sounds)
        RewindRiff(riff);
    StartWhenPrimed(riff, 0);
    SetPlayingRiff(&riff, /*stopPrevious=*/true);
    ShowRiff(&riff);
    SyncLoopTransport();
}

} // namespace marrowfen
