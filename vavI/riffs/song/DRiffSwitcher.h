#pragma once

#include "engine/DStereoMixerBay.h"
#include "engine/transport/DTransportNode.h"
#include "foundation/DAliasNode.h"
#include "foundation/DFunkyObserverNode.h"
#include "foundation/DNodeNotices.h"
#include "foundation/StringUtilities.h"
#include "riffs/song/DRiffPlaylist.h"
#include "riffs/song/SongMessages.h"

#include <mutex>

namespace marrowfen {

/// The song: it keeps the riffs, mixes them, and decides which one is seen (the current riff) and which one sounds (the
/// playing riff). Setting the mode of "looptp" loops or records the current riff; that of "songtp" plays the
/// arrangement.
///
/// The riffs are the switcher's siblings in the looper bay, where it also expects the bays "input" (before its first
/// Init) and "AMP" (before the first riff).
///
/// Ownership. The switcher owns the riffs of the song. A removed riff lives on in its kMsgRiffRemoved and
/// kMsgRiffToDelete notices, and is destroyed when the last observer has handled them: nobody else deletes it.
///
/// Threads. An operation is for the engine's thread, or for any one thread while the engine's loop does not run, unless
/// its group says otherwise.
class DRiffSwitcher : public DStereoMixerBay {
public:
    enum class PlayState { Stopped, Loop, SongLayers, Song };

    explicit DRiffSwitcher(std::string_view name);
    ~DRiffSwitcher() override;

    // Any thread: what there is.

    DTransportNode* GetLoopTransport() { return &mLoopTransport; }
    DTransportNode* GetSongTransport() { return &mSongTransport; }
    PlayState GetPlayState() const { return mPlayState; }
    /// Each of these may be null.
    DRiffBay* GetCurrentRiff() const { return mCurrentRiff; }
    DRiffBay* GetPlayingRiff() const { return mPlayingRiff; }
    DRiffBay* GetSongLayersRiff() const { return mSongLayersRiff; }
    DRiffBay* GetLeadInRiff() const { return mLeadInRiff.get(); }
    /// In the order they were added, without the song-layers riff.
    std::vector<DRiffBay*> GetRiffs() const;
    size_t GetRiffCount() const;
    /// By node name; null when there is none.
    DRiffBay* FindRiffByName(std::string_view name) const;
    /// The title, or else the first of "title(1)", "title(2)" and so on that no riff but `riff` has.
    std::string MakeUniqueTitle(std::string title, const DRiffBay* riff) const;

    /// Appends the song's edits.
    void CopySongPlaylist(DEditList<DRiffBay*>& target) const;
    /// The first edit's tempo; 0 for an empty song.
    int64_t GetSongTempo() const;
    bool HasTempoChanges() const;
    int64_t GetSongLengthInBars() const;
    /// A time signature, and the bars of it, that span the whole song.
    void GetSongMeter(int64_t& numerator, int64_t& denominator, int64_t& bars) const;

    // Any thread: requests. A null riff is ignored.

    /// Recording is refused until the application has said that it is ready.
    void SetReady(bool ready) { mReady = ready; }
    /// How long the song sounds on after its end.
    void SetTailLength(int64_t samples) { mTailLength = samples; }
    int64_t GetTailLength() const { return mTailLength; }
    /// The stop is complete when the engine has handled the transports' notices; at once if its loop does not run.
    void StopTransports();
    /// Stops playing and adds the riff, which reads the saved values (they may be null) and becomes current. A riff of
    /// a song being opened is not `shown`: it only plays, and the riff that the song ends on is selected at the end, so
    /// that the views follow one riff rather than each in turn. The riff's layer files are opened and its values read
    /// here, before it joins, so any thread but the audio thread; the thread must own the riff until then.
    void PostAddRiff(std::shared_ptr<DRiffBay> riff, const DMessagePtr& savedValues, bool shown = true);
    /// The same for a duplicate, without stopping.
    void PostRiffMessage(std::shared_ptr<DRiffBay> riff, const DMessagePtr& savedValues);
    void PostRemoveRiff(DRiffBay* riff, int64_t clientId);
    void PostSelectRiff(DRiffBay* riff);
    void PostSongPosition(int64_t samples);
    /// Empties the song, and waits until the engine has done so, for at most 5 s. Gives the riffs that it held, of
    /// which the caller and the queued notices of their removal are now the last holders.
    std::vector<std::shared_ptr<DRiffBay>> RemoveAllRiffs();
    /// Gives the samples up to the end of the last edit or of the song layers, and makes the song transport that long,
    /// rounded up to whole bars.
    int64_t UpdateSongLength();

    // The song.

    /// Reads `unreadValues` too, unless they are null.
    void AddRiff(std::shared_ptr<DRiffBay> riff, const DMessagePtr& unreadValues, bool shown = true);
    /// With `notify`, another riff becomes current if need be, and the observers get the playlist and kMsgRiffToDelete.
    void RemoveRiff(DRiffBay* riff, bool notify, int64_t clientId);
    void SelectRiff(DRiffBay* riff);
    /// With `resume`, a song that was playing plays on from there.
    void SetSongPosition(int64_t position, bool resume);

    // While the export playlist is in use, the song transport plays it in place of the song.

    /// Puts one pass of the riff in front.
    void AddExportRiff(DRiffBay* riff);
    void RemoveExportRiff();
    void UseExportPlaylist(bool on);

    void Handle(const DMessagePtr& message) override;
    void HandleCommand(const std::string& command, const DMessagePtr& message) override;
    void TargetValueChanged(const DMessagePtr& message) override;
    void SetEnabled(bool enabled) override { SetOwnEnabled(enabled); }
    /// The song playlist, and nothing else. Any thread.
    void WriteMeta(const DMessagePtr& message) override;
    /// The riffs that the playlist names must have been added.
    void ReadMeta(const DMessagePtr& message) override;

    void Init(const DMessagePtr& settings) override;
    void Process() override;

private:
    using DTransportWatcher::LoopModeChanged;

    /// A riff is cued this many blocks before it starts, so that its layers have come from the disk by then.
    static constexpr int64_t kLookAheadBlocks = 64;

    // Which riff sounds, and which is seen.
    void BuildLeadInRiff();
    void SetPlayingRiff(DRiffBay* riff, bool stopPrevious);
    void OpenRiff(DRiffBay& riff, bool stopPrevious);
    void ReleaseTailRiff();
    void CueRiff(DRiffBay* riff, int64_t framesEarly);
    void SwitchToRiff(DRiffBay* riff, int64_t framesEarly);
    void SilenceAllRiffs();
    void ShowRiff(DRiffBay* riff);
    /// The riff that the user has chosen last keeps a take file ready for every slot, and every other one file.
    void ChooseRiffToRecord(DRiffBay* riff);
    static void KeepTakeFilesFor(DRiffBay* riff, bool canRecord);
    void FollowRiff(DRiffBay& riff, bool follow);
    void AnnounceCurrentRiff(DRiffBay* riff);
    const DMessagePtr& CurrentRiffNotice(const DRiffBay& riff);
    bool IsSongLayersCurrent() const { return mCurrentRiff && mCurrentRiff == mSongLayersRiff; }
    /// Whether the riff's layers are being read: it plays, or sounds on to its end.
    bool IsSounding(const DRiffBay* riff) const { return riff == mPlayingRiff || riff == mTailRiff; }
    void SyncLoopTransport();
    void FollowLoopPosition(int64_t ticks);
    void FollowCurrentRiff(const DMessagePtr& message);
    void FollowCurrentRiffMode(const std::string& mode);
    void ApplySongLayersMute();
    void ApplySongLayersSolo();

    // Riffs coming and going.
    void HandleAddRiff(const DMessage& message);
    void HandleRemoveRiff(const DMessage& message);
    void PostRiff(int32_t what, std::shared_ptr<DRiffBay> riff, const DMessagePtr& savedValues, bool shown);
    /// Holds the saved values of a posted riff until the engine has read them and let go, and lets go of those that
    /// were read before: the audio thread must not free the thousands of messages that a riff's values are.
    void ReadAhead(DRiffBay& riff, const DMessagePtr& values, DMessage& message);
    void HoldUntilRead(const DMessagePtr& values);
    void WireRiff(DRiffBay& riff);
    void EnlistRiff(std::shared_ptr<DRiffBay> riff);
    std::shared_ptr<DRiffBay> DelistRiff(DRiffBay& riff);
    void ForgetRiff(DRiffBay& riff);
    void AnnounceRemoval(const std::shared_ptr<DRiffBay>& riff, bool notify, int64_t clientId);
    void TakeApartOnMainThread(std::shared_ptr<DRiffBay> riff);
    void EmptySong();
    bool IsInSong(const DRiffBay* riff) const;
    void ContinueLoopOn(DRiffBay& riff);

    // The arrangement.
    /// The samples up to the end of what plays in song play, exactly: the export playlist's, or the song's.
    int64_t PlayedEnd();
    const DRiffPlaylist& ActivePlaylist() const { return mUseExportPlaylist ? mExportPlaylist : mSongPlaylist; }
    void AddSongEdit(DRiffBay& riff, const DMessage& message);
    void RemoveSongEdit(int64_t start);
    void ShiftSongPosition(int64_t delta);
    DMessagePtr MakePlaylistNotice(int32_t what) const;
    void ReportPlaylistChange();
    void RiffTitleChanged(const DMessagePtr& message);
    void RiffTransportChanged(const DMessagePtr& message);

    // Starting and stopping.
    void LoopModeChanged(const std::string& mode);
    void TapeModeChanged(const std::string& mode);
    void SongModeChanged(const std::string& mode);
    void TogglePlay();
    void ToggleRecord();
    bool IsLoopRecording() const { return mLoopTransport.ModeIs(kModeRecord); }
    bool IsReadyToRecord();
    bool CheckRiffLock();
    void StartLoopPlay();
    void LeaveSongForLoop();
    void StopNow();
    void FinishPendingStop();
    void FinishStop();
    void FinishLoopPlay();
    void FinishSongPlay(bool songLayers);
    void ReportRecordSettings();
    void PostStatus(std::string_view text);
    void PostClearStatus();

    // Starting once the layers are ready.
    enum class AwaitedStart { None, PlayingRiff, CountIn, Song, Tape };
    void StartWhenPrimed(DRiffBay& riff, int64_t position);
    bool AwaitSongRiffs(AwaitedStart start);
    bool AreSongRiffsPrimedAt(int64_t position) const;
    bool MayWaitForLayers() const;
    void Await(AwaitedStart start);
    void StepAwaitedStart(int64_t frames);
    bool AreAwaitedRiffsPrimed(AwaitedStart start) const;
    void MakeAwaitedStart(bool patient);

    // Counting in. The lead-in job and the three operations after it are the main thread's.
    void OfferLeadIns();
    bool OffersLeadIns(DRiffBay& playing) const;
    void UpdateLeadInList();
    bool AffectsLeadIn(const DMessage& notice) const;
    void AskForLeadIn();
    void SendLeadInJob();
    bool IsLeadInOnItsWay() const { return mLeadInPrepared != mLeadInAsked; }
    DMessagePtr MakeLeadInJob() const;
    void PrepareAskedLeadIns();
    void PrepareLeadIn();
    std::shared_ptr<DRiffBay> CurrentRiffOwner() const;
    DRiffBay* FindLeadInRiff(const std::string& title) const;
    void StartInstrumentCountIn();
    void BeginInstrumentCountIn();
    void StartRiffCountIn(DRiffBay& leadIn);
    void BeginRiffCountIn(DRiffBay& leadIn);
    bool IsCountInReady() const;
    void MakeAwaitedCountIn();
    void AbandonCountIn();
    void LoopStep(int64_t frames);
    void TakeNextLeadInEdit(int64_t position, int64_t frames);

    // Playing the song.
    void StartSongPlay();
    void StartTapePlay();
    bool LocateSongRiff(bool show);
    void SongStep(int64_t frames);
    void PrepareNextEdit(DRiffBay* next, int64_t framesEarly);
    void EnterNextEdit(DRiffBay* next, int64_t framesEarly);
    void FastForward();
    void Rewind();

    DControlStringNode mTapeMute{"tapemute", kSwitchOff};
    DControlStringNode mTapeSolo{"tapesolo", kSwitchOff};
    DAliasNode mCurrentRiffAlias{"currentriffalias"};
    DNodeNotices mCurrentRiffNotices;
    DTransportNode mLoopTransport;
    DTransportNode mSongTransport;
    DFunkyObserverNode<DRiffSwitcher> mTransportObserver;
    DFunkyObserverNode<DRiffSwitcher> mTitleObserver;

    /// Held by the engine's thread to change these three, and by other threads to read them.
    mutable DLock mSongLock{"song"};
    std::vector<std::shared_ptr<DRiffBay>> mRiffs;
    std::shared_ptr<DRiffBay> mSongLayersOwner;
    DRiffPlaylist mSongPlaylist;

    std::mutex mPostedValuesLock;
    std::vector<DMessagePtr> mPostedValues;

    DRiffPlaylist mExportPlaylist;
    /// What is still to come of a count-in, on the loop transport's time line.
    DRiffPlaylist mLeadInPlaylist;
    std::atomic<bool> mUseExportPlaylist = false;

    std::unique_ptr<DRiffBay> mLeadInRiff;
    std::atomic<DRiffBay*> mSongLayersRiff = nullptr;
    std::atomic<DRiffBay*> mCurrentRiff = nullptr;
    DRiffBay* mRiffToRecord = nullptr;
    std::atomic<DRiffBay*> mPlayingRiff = nullptr;
    /// Already in position for the next switch. A stop clears it, and a stop may come from two threads at once while
    /// the engine's loop is not running.
    std::atomic<DRiffBay*> mQueuedRiff = nullptr;
    /// Played before the last switch, and sounds on to its end.
    DRiffBay* mTailRiff = nullptr;

    std::atomic<PlayState> mPlayState = PlayState::Stopped;
    /// A start that waits for the file loop to prime its riffs, and what it has waited so far. Without patience, as
    /// once it has waited too long, a start goes ahead whatever the file loop has done.
    AwaitedStart mAwaitedStart = AwaitedStart::None;
    int64_t mFramesAwaited = 0;
    bool mAwaitedStartPosted = false;
    bool mPatient = true;
    std::atomic<int64_t> mTailLength = 0;
    /// Where the song stops, in samples; kNoTailEnd until it is past its last edit.
    static constexpr int64_t kNoTailEnd = -1;
    std::atomic<int64_t> mTailEnd = kNoTailEnd;
    std::atomic<bool> mReady = false;
    /// While held, AskForLeadIn only notes that it is due.
    bool mLeadInHeld = false;
    bool mLeadInDue = false;
    /// The riff that counts in a count-in that waits for its layers; null for an instrument.
    DRiffBay* mCountingRiff = nullptr;

    /// The lead-in is prepared on the main thread, as often as the engine's thread has asked for it.
    struct LeadInAnchor {
        explicit LeadInAnchor(DRiffSwitcher* switcher) : switcher(switcher) {}
        DRiffSwitcher* switcher;
        DLock lock{"lead-in"};
    };
    std::atomic<uint64_t> mLeadInAsked = 0;
    std::atomic<uint64_t> mLeadInPrepared = 0;
    /// Borrowed by the lead-in job while it runs, and emptied when the switcher goes.
    const std::shared_ptr<LeadInAnchor> mLeadInAnchor = std::make_shared<LeadInAnchor>(this);
    /// Built once and sent again at each request, so that asking allocates nothing.
    const DMessagePtr mLeadInJob = MakeLeadInJob();
};

} // namespace marrowfen
