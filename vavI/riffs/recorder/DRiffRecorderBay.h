#pragma once

#include "engine/DBay.h"
#include "engine/transport/DTransportWatcher.h"
#include "foundation/DSemaphore.h"
#include "riffs/recorder/DLayerReservations.h"
#include "riffs/recorder/DLayerSlot.h"

#include <optional>

namespace marrowfen {

class DLayerHost;
class DTakeFilePool;

/// A riff's tape machine. While its transport records, it writes the imports "riffrecorderinputLeft" and
/// "riffrecorderinputRight" to one take a pass; it plays each layer in time with the loop on the exports "layer0",
/// "layer0R", "layer1" and so on.
///
/// Its parent is a DLayerHost, which has it Watch the riff's transport and is told what becomes of takes and layers.
///
/// Threads. Unless it says otherwise, an operation is for the engine's thread, or for any one thread while the
/// recorder neither plays nor records. Disk work is done on the filler's loop.
class DRiffRecorderBay : public DBay, public DTransportWatcher {
public:
    using LayerSlot = DLayerSlot;

    static constexpr int kNoSlot = -1;

    /// The filler is borrowed and must outlive the recorder. Layer files lie in the base folder, the song's work
    /// folder; new takes go to the take folder inside it. Both end with "/".
    DRiffRecorderBay(std::string_view name, DNode* filler, std::string baseFolder, std::string takeFolder,
                     RecordFormat format, int inputChannels, int slotCount);
    ~DRiffRecorderBay() override;
    /// Hands every layer's file to the filler to be closed, and deletes the take files that were made ahead and the
    /// takes that were discarded, as destroying does. The recorder then holds no layer. Once the engine has let go of
    /// it.
    void CloseFiles();
    /// The same for a process that ends right after: the layers' streams stay, closed, and their rings go with the
    /// process, where the file loop took a tenth of a second giving a long song's rings back one by one.
    void CloseFilesForTheEnd();

    // Slots.

    int GetSlotCount() const { return static_cast<int>(mSlots.size()); }
    bool HasSlot(int64_t index) const { return index >= 0 && index < GetSlotCount(); }
    /// The index is not checked.
    LayerSlot* GetLayerSlot(int index) const { return mSlots[index].get(); }
    /// kNoSlot between takes.
    int GetRecordingSlot() const { return mRecordingSlot; }

    /// Finds the slot for a new layer: the one asked for if that is free, else the first that is; while reserved, the
    /// next that was granted. Without one it stops the transport and sends the application kCmdLayerLimit.
    bool GetFreeSlot(int& index);
    /// Has a free slot play the layer at `index`, which becomes the new slot's. A running take cannot be duplicated.
    bool DuplicateLayer(int& index);
    /// Empties a slot. The file passes to the slots that share it, or is deleted unless something else has it open.
    /// Closing the running take ends the recording.
    void CloseLayer(int index);
    /// Appends the slots that have a layer, which the running take is not yet, and gives the list's size. Any thread.
    size_t GetActiveLayers(std::vector<unsigned>& indices) const;
    size_t CountActiveLayers() const;

    // While a song is shared, new layers go only into slots that the server has granted. Any thread.

    void SetReserved(bool reserved) { mReserved = reserved; }
    bool IsReserved() const { return mReserved; }
    bool LockReservations(int64_t microseconds) { return mReservations.Lock(microseconds); }
    void UnlockReservations() { mReservations.Unlock(); }
    /// Ignores an id that names no slot.
    void PushReservedLayer(int64_t layerId);
    /// kNoSlot when there is none.
    int64_t PopReservedLayer() { return mReservations.Pop().value_or(kNoSlot); }
    size_t CountReservedLayers() const { return mReservations.Count(); }

    // Layer files.

    /// Whether this riff is the one that the user records, which keeps a take file ready for every slot; any other
    /// keeps one, for a take begun as soon as the riff is chosen. The files are made and deleted on the filler's loop.
    /// Any thread.
    void SetCanRecord(bool canRecord);
    /// Makes a take file, named the prefix and the record format's extension. Throws DException.
    DLayerStreamPtr CreateLayerFile(const std::string& prefix) const;
    /// A layer file's stream, format and length, opened and ready for a slot.
    struct OpenedLayer {
        DLayerStreamPtr stream;
        LayerFormat format;
        int64_t length;
    };
    /// Nothing, when the file cannot be read: that is logged.
    std::optional<OpenedLayer> OpenLayerStream(const std::string& path, StreamMode mode = StreamMode::Read) const;
    /// Gives a slot the opened layer's stream, unless there is none: then the slot is left as it was.
    bool FillSlot(LayerSlot& slot, std::optional<OpenedLayer>& opened);
    /// Both steps at once. A failure is logged, and leaves the slot as it was.
    bool OpenLayer(LayerSlot& slot, const std::string& path, StreamMode mode = StreamMode::Read)
    {
        std::optional<OpenedLayer> opened = OpenLayerStream(path, mode);
        return FillSlot(slot, opened);
    }

    /// The saved layers whose files could not be opened since this was last asked, by title and file. Any thread.
    std::vector<std::pair<std::string, std::string>> TakeUnreadableLayers();

    /// Takes in a layer from another riff or musician: kKeyLayerFileName, kKeyFullPath, and optionally kKeyLayerId,
    /// kKeyStartOffset, kKeyClientId, kKeyCreator, and kKeyPath with a strip's saved values under that path. The file
    /// has been opened, away from the audio thread.
    void AddLayer(const DMessage& message, std::optional<OpenedLayer>& opened);

    /// Writes each layer as a WAV file that lines up with the loop, into the folder of `exportPath`, and its effects
    /// into a folder of the export presets. Float layers stay float with `useFloat`. Any thread but the audio thread;
    /// throws DException.
    void ExportLayers(const std::string& exportPath, const std::string& presetFolder, bool useFloat);

    // Recording and playing.

    /// Whether recording gives way to playing after one take. Any thread.
    void SetSingleShot(bool singleShot) { mSingleShot = singleShot; }
    bool IsSingleShot() const { return mSingleShot; }
    bool IsRecording() const { return mRecording; }
    /// Waits while the recorder records. After a stop, or a switch to playing, that is until the take has taken in
    /// the round trip that was still on its way, and has been kept or discarded. False when the time runs out first.
    /// Any thread but the engine's.
    bool WaitForRecordingToEnd(int64_t microseconds);
    /// Ends a recording at once, with the input that has come so far: for a device that has stopped delivering it.
    void EndRecordingNow() { FinishRecording(); }
    int64_t GetPlayPosition() const { return mPlayPosition; }

    /// Moves to a frame of the loop; a negative one lies before its start. Unless `async`, it waits for the disk.
    void SeekLayers(bool async, int64_t position);
    /// Whether a SeekLayers there would find every layer ready, and touch no disk. Never waits for it.
    bool AreLayersPrimedAt(int64_t position) const;

    /// kMsgAddLayer and kMsgLayerFileArrived.
    void Handle(const DMessagePtr& message) override;
    void SetEnabled(bool enabled) override { SetOwnEnabled(enabled); }
    /// Any thread.
    void WriteMeta(const DMessagePtr& message) override;
    /// A layer whose slot is taken goes to another, and its strip's items in the message are renamed to follow it.
    /// The layer files are those that OpenSavedLayers opened, if it was called.
    void ReadMeta(const DMessagePtr& message) override;
    /// Opens the layer files that saved values name, and leaves them in the values, so that ReadMeta on the audio
    /// thread only puts them in their slots. `path` is the recorder's path in the tree that it is read in. Any thread
    /// but the audio thread.
    void OpenSavedLayers(DMessage& values, const std::string& path) const;
    void WriteState(const DMessagePtr&) override {}
    void ReadState(const DMessagePtr&) override {}
    void TargetRemoved(DNode* target) override;
    void TargetValueChanged(const DMessagePtr& message) override { HandleTransportMessage(message); }

    void Init(const DMessagePtr& settings) override;
    void Release() override;
    void PropagateRequest() override;
    void Process() override;
    void OnSuspend() override { SilencePorts(); }
    /// A riff suspended at a stop calls this in each block instead of Process, so that its last take still gets the
    /// round trip that was on its way in.
    void ProcessWhileSuspended();
    /// Whether a take still waits for that round trip, without which ProcessWhileSuspended does nothing.
    bool WaitsForTail() const { return mTail && mScratch; }
    /// Whether its next block would do nothing but follow the device's round trip: no take, no tail, no layers
    /// playing, its ports silent and no start of the transport to follow. The engine's thread.
    bool StandsIdle() const;
    /// The round trip that the blocks passed over would have followed.
    void CatchUp() override;

    void TransportChanged() override;
    void TempoChanged(int64_t) override { UpdateLoopLength(); }
    void TimeSignatureChanged(int64_t, int64_t) override { UpdateLoopLength(); }
    void LengthChanged(int64_t) override { UpdateLoopLength(); }
    void TransportStopped() override;
    void TransportPlaying() override { FollowStart(); }
    void TransportRecording() override { FollowStart(); }
    void LoopModeChanged(bool on) override;

private:
    enum class TakeEnd { LoopEnd, Transport };

    static constexpr char kEmptySlotName[] = "empty";

    DLayerHost& Host() const;
    void StopTransport() const;
    void FlushTake() const;

    // Starts and stops.
    void FollowStart();
    void FollowStop();
    bool IsStopOvertaken() const;
    void StartRecording();
    void StartPlaying();

    // Playing.
    void UpdateLoopLength();
    int RequestedFrames() const;
    void PlayLayers(int frames);
    void SilencePorts();

    // Takes.
    void FollowDeviceLatency();
    void RecordInput();
    void RecordBlock(int frames, const float* left, const float* right);
    void PadTake(int64_t frames);
    void WriteToTake(int frames, const float* left, const float* right);
    bool StartNewTake(int64_t nextPassStart);
    void FinishPass(int frameInBlock);
    DLayerStreamPtr NextTakeFile();
    bool EndTake(TakeEnd reason);
    bool IsWorthKeeping(const LayerSlot& take, TakeEnd reason) const;
    void KeepTake();
    void DiscardTake();
    /// At a stop or a switch to playing: the input goes on into the take for the round trip that is still on its way.
    void EndRecording();
    /// At once, with what has come in so far.
    void FinishRecording();
    void RecordingEnded(int lastTake);
    /// Whether the layers are played: while the transport plays or records, and not in the tail of a recording.
    bool IsRolling() const { return mPlaying || (mRecording && !mTail); }
    /// The input that still belongs to the take: what was played in the last round trip.
    int64_t FramesStillToCome() const { return mTail.value_or(mLatency); }
    void PlayOn();
    void PrepareTakeFiles();
    /// Once a recording has ended, by a stop or a switch to playing, and as the recorder goes.
    void DeleteDiscardedTakes();

    // Slots.
    std::optional<int> FindSlot(int requested);
    void ReturnReservation(int index);
    void EmptySlot(LayerSlot& slot, FileFate fate);
    void HandOnStream(LayerSlot& owner);

    // Saved layers, and layers from elsewhere.
    std::string SlotKey(int index) const { return SlotKey(Path(), index); }
    std::string SlotKey(const std::string& path, int index) const;
    std::string SavedLayerPath(const DMessage& values, const std::string& key) const;
    std::optional<OpenedLayer> TakeSavedLayer(const DMessage& values, int savedIndex, const std::string& key);
    void RetireUnusedLayers(const DMessage& values);
    std::string ConfinedPath(const std::string& path) const;
    std::string TakeFolderPath(const std::string& fileName) const;
    bool ReadSavedLayer(const DMessage& message, int savedIndex, int index);
    void PostOpening(const DMessagePtr& request);
    std::optional<OpenedLayer> OpenRequestedFile(const DMessage& request) const;
    /// A stream that finds no slot is closed.
    void TakeOpenedFile(const DMessage& request, std::optional<OpenedLayer>& opened);
    std::string FindAddedFile(const DMessage& message) const;
    std::string FindArrivedFile(const DMessage& message) const;
    void ApplyAddedSettings(const DMessage& message, int index);
    void LayerFileArrived(const DMessage& message, std::optional<OpenedLayer>& opened);
    /// A file from another musician that cannot be read here is no reason to delete their layer, hence the origin.
    void GiveUpLayer(int index, int64_t origin);
    void ReportLoaded(bool layerIsMissing) const;

    DNode* const mFiller;
    const std::string mBaseFolder;
    const std::string mTakeFolder;
    const std::shared_ptr<DTakeFilePool> mTakeFiles;

    DAudioPort mInputLeft{"riffrecorderinputLeft", PortDirection::Import};
    DAudioPort mInputRight{"riffrecorderinputRight", PortDirection::Import};

    /// Held to change which layer a slot has, and by other threads to look. Playing a block does not take it.
    mutable DLock mLock{"recorder"};
    std::vector<std::unique_ptr<LayerSlot>> mSlots;
    std::atomic<int> mRecordingSlot = kNoSlot;
    int64_t mTakeCounter = 1;
    std::vector<DLayerStreamPtr> mDiscardedTakes;
    /// Guarded by mLock.
    std::vector<std::pair<std::string, std::string>> mUnreadableLayers;

    std::atomic<bool> mReserved = false;
    DLayerReservations mReservations;

    int64_t mLoopLength = 88200;
    /// Where on the loop the next block is played, and where the next frame of input belongs.
    int64_t mPlayPosition = 0;
    int64_t mRecordPosition = 0;
    /// The frames between our playing a beat and the musician's answer reaching our input.
    int64_t mLatency = 0;
    int64_t mLatencySkip = 0; // Input to drop before the take goes on; below 0, silence that the take lacks.
    /// Once the recording has ended, the input that the take still waits for.
    std::optional<int64_t> mTail;

    /// The transport's count of starts when the last was followed.
    uint64_t mStartsFollowed = 0;
    bool mPlaying = false;
    std::atomic<bool> mRecording = false;
    /// Signalled on the engine's thread whenever a recording that had been stopped has ended.
    DSemaphore mRecordingEnded{"recording ended"};
    bool mLooping = true;
    std::atomic<bool> mSingleShot = false;
    bool mPortsSilenced = false;

    // From Init to Release.
    TDSP::TBuffer* mSilence = nullptr;
    std::unique_ptr<TDSP::TBuffer> mScratch; // Encodes the largest block, of maxFrames.
    int64_t mMaxFrames = 0;
};

} // namespace marrowfen
