#pragma once

#include "engine/DBay.h"
#include "engine/DPiratePort.h"
#include "engine/transport/DTransportNode.h"
#include "engine/transport/DTransportWatcher.h"
#include "foundation/DIntNode.h"
#include "foundation/DStringNode.h"
#include "foundation/parameters/DControlStringNode.h"
#include "riffs/layers/DLayerHost.h"

namespace marrowfen {

class DControlBay;
class DLooperBay;
class DEffectBay;
class DDrummerBay;
class DMetronome;
class DMultiRexBay;
class DPresetManager;
class DReWireBay;
class DRiffLayerBay;
class DRiffRecorderBay;
class DStereoMixerBay;
class DStereoMixerChannel;

/// One musical idea, with all that it needs to loop and be recorded.
///
///     inputLeft/Right -> recorder -> layer0 .. layer23 --+
///     rewire, metronome, drumbay, fourrex -> a strip each -+-> mixer (riffgain) -> rifffx -> outputLeft/Right
///
/// The song-layers riff holds layers as long as the song, and has neither backing nor a place in the riff list.
///
/// Threads. A riff is built on any thread, outside the engine. Once it is in the engine, the layer operations, the
/// song uses and SetPosition are for the engine's thread, or for the one that reads the riff's saved values. The
/// accessors, the order table, the list position, the colour and the backups may be used on any thread.
class DRiffBay : public DBay, public DTransportWatcher, public DLayerHost {
public:
    /// The value of "leadin" while no riff counts this one in.
    static constexpr char kNoLeadIn[] = "None";
    /// Key and value of the item that marks the saved values of the song-layers riff.
    static constexpr char kSongLayersMark[] = ".TAPERIFF";
    /// In bytes. The brick has room for about this many characters, and the window lets no more be typed.
    static constexpr size_t kLongestTitle = 13;
    /// In the order table: a layer that is not shown.
    static constexpr int32_t kNoPosition = -1;
    /// The loops of the riff's backing. The commands that fill and clear one end in its number, from 0.
    static constexpr int kLoopSlots = 4;

    /// The file loop and the monitor layer, which may be null, are borrowed. With no layers there is no recorder.
    DRiffBay(std::string_view name, DLooper* fileLooper, std::string workFolder, std::string riffFolder,
             DRiffLayerBay* monitorLayer, uint32_t layerCount, bool songLayers, bool useFloat);
    /// An empty ordinary riff with the other's name, folders, title, notes, colour and recorded length. The rest is
    /// brought over through the saved values.
    DRiffBay(const DRiffBay& other) : DRiffBay(other, other.Name()) {}
    /// The same under another name, since a node cannot be renamed.
    DRiffBay(const DRiffBay& other, std::string_view name);
    ~DRiffBay() override;

    // The parts.

    /// Never null.
    DTransportNode* GetTransport() const { return mTransport; }
    /// Null for a riff without layers.
    DRiffRecorderBay* GetRecorder() const { return mRecorder; }
    DRiffLayerBay* GetEffectLayer() const { return mEffectLayer; }
    DRiffLayerBay* GetMonitorLayer() const { return mMonitorLayer; }
    DStereoMixerBay* GetMixer() const { return mMixer; }
    /// Null for a number that is no layer's.
    DRiffLayerBay* GetLayer(int number) const override;
    int32_t GetLayerCount() const { return static_cast<int32_t>(mLayers.size()); }

    // These are null for the song-layers riff.
    DMetronome* GetMetronome() const { return mMetronome; }
    DDrummerBay* GetDrummerBay() const { return mDrummerBay; }
    DMultiRexBay* GetRexBay() const { return mRexBay; }
    DReWireBay* GetReWireBay() const { return mReWireBay; }
    DRiffLayerBay* GetMetronomeEffectLayer() const { return mMetronomeEffects; }
    DRiffLayerBay* GetDrummerEffectLayer() const { return mDrummerEffects; }
    DRiffLayerBay* GetReWireEffectLayer() const { return mReWireEffects; }

    DControlStringNode& TitleNode() { return mTitle; }
    DControlStringNode& AutoMuteNode() { return mAutoMute; }
    DControlStringNode& OneShotNode() { return mOneShot; }
    /// The title of the riff that counts this one in. The switcher fills its choices.
    DControlStringNode& LeadInNode() { return mLeadIn; }

    // What the riff is.

    bool IsSongLayersRiff() const override { return mSongLayers; }
    const std::string& GetFolder() const { return mFolder; }
    std::string GetTitle() const override { return mTitle.GetValue(); }
    void SetTitle(const std::string& title) { mTitle.SetValue(title); }
    DColor GetColor() const { return mColor; }
    /// Tells the observers, even of the same colour. The colour is not saved.
    void SetColor(DColor color);
    /// Who made the riff in a shared song; otherwise empty.
    std::string GetCreator() const { return mCreator.Value(); }
    void SetCreator(std::string_view creator) { mCreator.SetValue(creator); }

    // Its place in the song.

    int64_t GetListColumn() const { return mListColumn.Value(); }
    int64_t GetListRow() const { return mListRow.Value(); }
    /// A move by the user: it is reported to the session, or marks the song modified.
    void SetListPosition(int64_t column, int64_t row);
    void SetListColumnRow(int64_t column, int64_t row);
    bool ReadListColumnRow(const DMessagePtr& message, int64_t& column, int64_t& row) const;

    /// The riff's channel in the switcher's mixer, borrowed.
    DStereoMixerChannel* GetSwitcherChannel() const { return mSwitcherChannel; }
    void SetSwitcherChannel(DStereoMixerChannel* channel) { mSwitcherChannel = channel; }

    /// Tempo, time signature and length are locked while an edit of the song uses the riff, or it has a layer.
    void AddSongUse();
    void RemoveSongUse();

    /// Seeks the transport and the layers' streams; the recorder is given `asynchronous`.
    void SetPosition(bool asynchronous, int64_t samples);
    /// Whether the layers are ready to play from there, so that a SetPosition there touches no disk. Never waits for
    /// the disk.
    bool IsPrimedAt(int64_t samples) const;

    // Layers. `origin` is the client that a change came from, or kLocalOrigin: only those go on to the session. A
    // number that is no layer's is ignored.

    /// A take has begun. An empty title leaves the layer's; an empty creator is the signed-in user.
    void LayerAdded(int number, const std::string& title, int64_t origin, const std::string& creator) override;
    /// A take was kept, or a layer was loaded, dragged in or duplicated.
    void LayerRecorded(int number, int64_t origin) override;
    /// A take was discarded.
    void LayerRemoved(int number, int64_t origin) override;
    void DeleteLayer(int number, int64_t origin, bool deletingAll) override;
    /// Duplicates a layer into a free slot, if there is one, and stamps the copy's creator.
    void StampLayerCreator(int number, int64_t origin, const std::string& creator) override;
    /// Has a text shown over a layer.
    void LayerMessage(int number, const std::string& creator, const std::string& text, int64_t origin);
    void SilenceLayer(int number) override;
    /// Makes the strip live. One of this musician's then gets the monitor's settings.
    void ActivateLayer(int number);

    /// The latest end of any layer, in frames.
    int64_t GetRecordedLength() const { return mRecordedLength; }
    void SetRecordedLength(int64_t frames);
    void UpdateRecordedLength();

    // The order table "layerindexes": for each layer number its position on the screen, or kNoPosition.

    /// Always kLayersPerRiff entries.
    std::vector<int32_t> GetLayerIndexes() const;
    /// An empty list changes nothing. `force` travels with the report to the session.
    void SetLayerIndexes(const std::vector<int32_t>& positions, bool force);
    /// Appends the positions of the message's table; false when it has none that parses.
    bool ParseLayerIndexes(const DMessagePtr& message, std::vector<int32_t>& positions) const;
    /// Closes the gaps in the message's table, after saved layers had to move into the first free slots.
    void ReadLayerIndexes(const DMessagePtr& message) override;

    // Backup presets: the settings of the backing instruments, under keys that begin with "PRESET".

    DMessagePtr WriteBackup();
    /// The riff reads it later, on its own thread.
    void ApplyBackup(const DMessagePtr& preset);

    std::unique_ptr<DNode> Clone() const override { return nullptr; }
    void Handle(const DMessagePtr& message) override;
    void HandleCommand(const std::string& command, const DMessagePtr& message) override;
    void TargetValueChanged(const DMessagePtr& message) override;
    void SetEnabled(bool enabled) override;
    void WriteMeta(const DMessagePtr& message) override;
    void ReadMeta(const DMessagePtr& message) override;
    /// Opens the layer files that saved values name, for ReadMeta to take, away from the audio thread. `path` is the
    /// riff's path in the tree that it is read in.
    void OpenSavedLayers(DMessage& values, const std::string& path) const;
    void WriteState(const DMessagePtr& message) override;
    void ReadState(const DMessagePtr& message) override;
    /// Its layers side by side, when no other riff sounds beside it.
    void ProcessTree() override;
    /// A riff that neither plays nor records, whose tails have died away and whose bays would all do nothing in the
    /// next block, is passed over as a whole until something may have changed it. A suspended riff rests unless its
    /// last take waits for its tail or its effects are to be cleared.
    bool Rests() override;

    void TransportStopped() override;
    void TransportPlaying() override;
    void TransportRecording() override;

protected:
    void ObserverAdded(DNode* observer) override;
    /// A parked riff's effects are cleared on the main thread, so that its next start only has to find them ready.
    void OnSuspend() override;

private:
    /// Borrowed by the clearing job while it runs, and emptied when the riff goes.
    struct ClearingAnchor {
        explicit ClearingAnchor(DRiffBay* riff) : riff(riff) {}
        DRiffBay* riff;
        DLock lock{"riff clearing"};
    };

    void BuildTree(uint32_t layerCount);
    void ShareEffectChanges();
    DMessagePtr MakeClearingJob() const;
    void AskForClearing();
    void ResetEffectsForStart();
    void BuildBackingBays();
    DRiffLayerBay* AddBackingStrip(DBay& instrument, const std::string& channel, const char* left, const char* right);
    void BuildLayers(uint32_t layerCount);
    void BuildOutput();
    DRiffLayerBay* MakeStrip(const std::string& name, int number, bool withAutomation);
    void ConnectToMixer(const DBay& strip, const std::string& channel);
    /// The backing instruments and their strips, the riff's own strip, and the options.
    std::vector<DNode*> SoundNodes();

    // Resting as a whole.
    struct Rest {
        uint64_t news = 0;
        uint32_t effectChanges = 0;
        uint64_t starts = 0;
        float gain = 0.0f;
        int frames = 0;
    };
    Rest TakeNote(const DLooperBay& root) const;
    bool StandsStill() const;
    bool HasWoken(const DLooperBay& root) const;

    std::vector<int> ActiveLayers() const;
    void ApplyLockRule();
    void ApplyMonitorSettings(int number);
    DMessagePtr MakeLayerNotice(int32_t what, int number) const;
    void SendLayerNotice(const DMessagePtr& notice, int64_t origin);
    void HandleLayerRequest(const DMessage& request);
    void DeleteAllLayers();
    void DropFromOrderTable(int number);

    std::string ColorKey() const { return Path() + ".color"; }
    void ReadColor(const DMessage& message);
    void ReadListPosition(const DMessagePtr& message);
    bool FollowListTable(const DMessagePtr& message);
    static std::string FormatOrderTable(const std::vector<int32_t>& positions);
    void FollowOrderTable(const DMessagePtr& message);
    void ReportTable(const DStringNode& table, bool force);
    void ApplyChosenBackup();
    void AskApplicationAbout(const DMessage& command);

    DLooper* const mFileLooper;
    const std::string mWorkFolder;
    const std::string mFolder;
    DRiffLayerBay* const mMonitorLayer;
    const bool mSongLayers;
    const bool mUseFloat;

    DPiratePort mInputLeft{"inputLeft", PortDirection::Import};
    DPiratePort mInputRight{"inputRight", PortDirection::Import};
    DPiratePort mOutputLeft{"outputLeft", PortDirection::Export};
    DPiratePort mOutputRight{"outputRight", PortDirection::Export};

    DControlStringNode mTitle;
    DControlStringNode mNotes{"notes", ""};
    DIntNode mListColumn{"listcolumn"};
    DIntNode mListRow{"listrow"};
    DStringNode mListColumnRow{"listcolumnrow", "[[row,column]|[0,0]]"};
    DStringNode mLayerIndexes{"layerindexes"};
    DControlStringNode mAutoMute{"automute", kSwitchOff};
    DControlStringNode mOneShot{"oneshot", kSwitchOff};
    DControlStringNode mLeadIn{"leadin", kNoLeadIn};
    DStringNode mCreator{"creator"}; // Not a child: it is neither saved nor shared.

    // Children that the riff keeps.
    DTransportNode* mTransport = nullptr;
    DPresetManager* mBackupPresets = nullptr;
    DStereoMixerBay* mMixer = nullptr;
    DControlBay* mGain = nullptr;
    DReWireBay* mReWireBay = nullptr;
    DRiffLayerBay* mReWireEffects = nullptr;
    DMetronome* mMetronome = nullptr;
    DRiffLayerBay* mMetronomeEffects = nullptr;
    DDrummerBay* mDrummerBay = nullptr;
    DRiffLayerBay* mDrummerEffects = nullptr;
    DMultiRexBay* mRexBay = nullptr;
    DRiffLayerBay* mRexEffects = nullptr;
    DRiffRecorderBay* mRecorder = nullptr;
    std::vector<DRiffLayerBay*> mLayers;
    DRiffLayerBay* mEffectLayer = nullptr;
    /// Every effect of the riff, which are there from its building on. A switch visits them in several riffs, and a
    /// walk of the whole tree finds most of its bays out of the cache.
    std::vector<DEffectBay*> mEffects;

    std::atomic<DColor> mColor = DColor{255, 150, 0, 255};
    std::atomic<DStereoMixerChannel*> mSwitcherChannel = nullptr;
    std::atomic<int32_t> mSongUses = 0;
    std::atomic<int64_t> mRecordedLength = 0;
    /// The transport's starts so far whose effects have been reset.
    std::atomic<uint64_t> mStartsReset = 0;
    /// From a suspension until the clearing job begins.
    std::atomic<bool> mClearingWanted = false;
    const std::shared_ptr<ClearingAnchor> mClearingAnchor = std::make_shared<ClearingAnchor>(this);
    /// Built once and sent again at each suspension, so that suspending allocates nothing.
    const DMessagePtr mClearingJob = MakeClearingJob();
    /// Every effect of the riff counts its changes here.
    std::atomic<uint32_t> mEffectChanges = 0;
    /// While the riff rests as a whole: what it found when it came to rest. The engine's thread.
    std::optional<Rest> mRest;
};

} // namespace marrowfen
