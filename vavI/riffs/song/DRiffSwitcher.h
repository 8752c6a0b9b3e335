#pragma once

#include "engine/DStereoMixerBay.h"
#include "engine/transport/DTransportNode.h"
#include "foundation/DAliasNode.h"
#include "foundation/DFunkyObserverNode.h"
#include "foundation/StringUtilities.h"
#include "riffs/song/DRiffPlaylist.h"
#include "riffs/song/SongMessages.h"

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
    /// The stop is complete when the engine has handled the transports' notices; at once if its loop does not run.
    void StopTransports();
    /// Stops playing and adds the riff, which reads the saved values (they may be null) and becomes current.
    void PostAddRiff(std::shared_ptr<DRiffBay> riff, const DMessagePtr& savedValues);
    /// The same for a duplicate, without stopping.
    void PostRiffMessage(std::shared_ptr<DRiffBay> riff, const DMessagePtr& savedValues);
    void PostRemoveRiff(DRiffBay* riff, int64_t clientId);
    void PostSelectRiff(DRiffBay* riff);
    void PostSongPosition(int64_t samples);

    // The song.

    void AddRiff(std::shared_ptr<DRiffBay> riff, DMessagePtr savedValues);
    /// With `notify`, another riff becomes current if need be, and the observers get the playlist and kMsgRiffToDelete.
    void RemoveRiff(DRiffBay* riff, bool notify, int64_t clientId);
    void RemoveAllRiffs();
    void SelectRiff(DRiffBay* riff);
    /// Gives the samples up to the end of the last edit or of the song layers, and makes the song transport that long.
    int64_t UpdateSongLength();
    /// With `resume`, a song that was playing plays on from there.
    void SetSongPosition(int64_t position, bool resume);

    // While the export playlist is in use, the song transport plays it in place of the song.

    /// Puts one pass of the riff in front.
    void AddExportRiff(DRiffBay* riff);
    void RemoveExportRiff();
    void ClearExportPlaylist() { mExportPlaylist.Clear(); }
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
    DControlStringNode mTapeMute{"tapemute", kSwitchOff};
    DControlStringNode mTapeSolo{"tapesolo", kSwitchOff};
    DAliasNode mCurrentRiffAlias{"currentriffalias"};
    DTransportNode mLoopTransport;
    DTransportNode mSongTransport;

    std::unique_ptr<DRiffBay> mLeadInRiff;
    std::atomic<DRiffBay*> mSongLayersRiff = nullptr;
    std::atomic<DRiffBay*> mCurrentRiff = nullptr;
    std::atomic<DRiffBay*> mPlayingRiff = nullptr;
    DRiffPlaylist mExportPlaylist;
    std::atomic<PlayState> mPlayState = PlayState::Stopped;
    std::atomic<int64_t> mTailLength = 0;
    std::atomic<bool> mReady = false;
};

} // namespace marrowfen
