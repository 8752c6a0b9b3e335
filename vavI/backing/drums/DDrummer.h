#pragma once

#include "backing/DBlockTicks.h"
#include "backing/drums/DDrumSection.h"
#include "backing/drums/DFillPlanner.h"
#include "engine/DAudioPort.h"
#include "engine/DBackupBay.h"
#include "engine/transport/DTransportWatcher.h"

#include <functional>
#include <optional>

namespace marrowfen {

class DPanLaw;

/// Plays one drum part in time with a transport: the groove nearest to its "Intensity", and now and then a fill.
/// Its exports "output0" to "output3" are a dry pair and a reverb send. The owner attaches the transport:
///     drummer->Watch(drummer, transport);
///
/// Threads. Sections are built and decoded on the drum loader and reach the engine by messages, so a block never waits
/// for a load. Whatever does not say otherwise is for the engine's thread.
class DDrummer : public DBackupBay, public DTransportWatcher {
public:
    /// The flag is reserved; pass false.
    explicit DDrummer(std::string_view name, bool flag = false);
    ~DDrummer() override;

    /// Any thread.
    virtual int32_t GetIntensity() const;
    DControlFloatNode& IntensityNode() const { return *mIntensity; }
    /// Makes the random fills repeatable.
    void SeedFills(uint32_t seed) { mFills.Seed(seed); }

    /// Stops playing and cuts off whatever still sounds. What is decoded stays.
    void ReleaseSlices();

    // Loading. Any thread may call these, but LoadSections can take long.

    /// The loop on which slices are decoded when the intensity changes; with none they are decoded on the spot.
    /// A new loader also lifts AbortLoad.
    void SetLoader(DNode* loader);
    /// Replaces the sections by those of a part. Throws when a loop cannot be read.
    void LoadSections(const DMessagePtr& part);
    /// Keeps the sections, which are about to be replaced, from loading or unloading anything more.
    virtual void DisposePlayers();
    /// Makes a load in progress give up, and stops all loading and selecting.
    void AbortLoad();

    /// A function message for the loader, which does nothing once CloseLoading has been called.
    DMessagePtr MakeLoaderJob(std::function<void()> job) const;
    /// The same, to be built once and sent again and again, so that the audio thread can ask for it without allocating.
    DMessagePtr MakeRepeatingLoaderJob(std::function<void()> job) const;
    /// For the loader, after sending the engine a message: until the engine is done with it, so that what it holds is
    /// freed on the loader's thread. Also returns when the engine will not be done with it: its loop has stopped or
    /// has dropped the message, or loading has been aborted.
    void AwaitEngine(const DMessagePtr& message) const;
    /// Aborts loading for good and waits for the job in progress. The destructor of whatever the jobs use calls it.
    void CloseLoading();

    /// A drummer cannot be cloned; gives null.
    std::unique_ptr<DNode> Clone() const override;
    void Handle(const DMessagePtr& message) override;
    void SetEnabled(bool enabled) override;
    void WriteMeta(const DMessagePtr& message) override;
    void ReadMeta(const DMessagePtr& message) override;
    void WriteState(const DMessagePtr& message) override;
    void ReadState(const DMessagePtr& message) override;
    void TargetRemoved(DNode* target) override;
    void TargetValueChanged(const DMessagePtr& message) override;

    void Init(const DMessagePtr& settings) override;
    void Release() override;
    void Process() override;
    /// Whether its blocks give silence and change nothing: it does not play, and no section sounds on. The engine's
    /// thread.
    bool StandsSilent() const;
    void PowerChanged(bool on) override;

    void TempoChanged(int64_t tempo) override;
    void LengthChanged(int64_t bars) override;
    void PositionChanged(int64_t ticks) override;
    void TransportStopped() override;
    void TransportPlaying() override;
    void TransportRecording() override;

protected:
    static constexpr int64_t kNoBeat = -1;

    /// Called before each block while playing, with the ticks that the players are about to move.
    virtual void UpdateBeat(const DTransportNode& transport, uint32_t ticks);
    virtual void ApplyIntensity(int32_t intensity, bool loadNow);
    /// Loads the sections of the nearest groove and fill levels, unloads the others, and starts or stops them to match.
    virtual void SelectSections(const DDrumSectionList& sections, int32_t intensity, bool loadNow);
    /// Plays the fill sections over these ticks, while the groove rests.
    void StartFill(int64_t from, int64_t to);

    /// The players' ticks to one of the transport's.
    virtual double TickRate() const { return 1.0; }
    /// Where the coming block starts, in the players' ticks.
    int64_t PlayerPosition() const;
    bool IsPlaying() const { return mPlaying; }
    const DDrumSectionList& Sections() const { return mSections; }
    /// Whether the beat is not the one handled last, which it then becomes.
    bool EnterBeat(int64_t beat);

private:
    static constexpr int kOutputCount = DDrumSection::kOutputCount;

    /// The intensities of the sections that are nearest to the one wanted.
    struct Levels {
        static Levels NearestTo(int64_t intensity, const DDrumSectionList& sections);
        bool Includes(const DDrumSection& section) const;

        std::optional<int64_t> groove;
        std::optional<int64_t> fill;
    };
    /// Lets one job at a time at the drummer, and none once it is gone.
    struct LoadGate {
        DLock lock{"drummer"};
        bool open = true;
    };
    using WrittenOutputs = std::array<bool, kOutputCount>;

    /// The job, run only while the gate is open and by one thread at a time.
    std::function<void()> BehindGate(std::function<void()> job) const;
    int RequestedFrames() const;
    void FollowJump(const DTransportNode& transport);
    void RenderSections(int frames, const DBlockTicks& block);
    void MixSection(const DDrumSection& section, int channel, float gain, WrittenOutputs& written);
    void FollowTransportTempo();
    void SetPlayerTempo(int64_t tempo);
    void Reselect();
    void FollowSelection(DDrumSection& section, bool chosen, DNode* loader);
    /// At rest no block tries a postponed selection again, so the loader reminds the drummer once it has done what was
    /// queued before.
    void PostRefresh();

    /// Adds the loops that cannot be read to `damaged`, and leaves their sections out.
    DDrumSectionList CreateSections(const DMessagePtr& part, std::vector<std::string>& damaged);
    static std::unique_ptr<DDrumSection> CreateSection(const std::string& name, const std::string& path,
                                                       int32_t lengthInTicks);
    /// Has the engine swap its list for this one, and frees whichever comes back. For the loader.
    void HandOver(DDrumSectionList sections);
    /// Tells of these damaged loops, each once in a run, however many riffs play it.
    void TellOfDamagedLoops(const std::vector<std::string>& paths) const;
    void AddSections(const DMessage& message);

    DControlFloatNode* mIntensity;
    DControlFloatNode* mGain;
    DControlFloatNode* mVariation;
    DControlFloatNode* mPan;
    const DPanLaw& mPanLaw;

    std::array<std::unique_ptr<DAudioPort>, kOutputCount> mOutputs;
    std::array<std::unique_ptr<TDSP::TBuffer>, kOutputCount> mDrumBuffers;
    std::array<std::unique_ptr<TDSP::TBuffer>, 2> mSectionBuffers; // One section at a time is rendered into these.

    /// Only the engine's thread changes the list while it runs, so a block reads it without the lock.
    DLock mSectionLock{"drum sections"};
    DDrumSectionList mSections;
    Levels mLevels;
    std::optional<int64_t> mNextPosition; // Where the last block left the transport, before any wrap.
    DFillPlanner mFills;
    int64_t mLastBeat = kNoBeat;
    std::atomic<bool> mPlaying = false;
    std::atomic<bool> mStale = true; // The selection must be made again.

    const std::shared_ptr<LoadGate> mGate = std::make_shared<LoadGate>();
    DPublished<DNodeRef> mLoader;
    uint64_t mLastHandOver = 0;             // Guarded by the gate.
    std::atomic<uint64_t> mHandOverDue = 0; // The one hand-over that the engine may still take, or 0.
    std::atomic<bool> mAborted = false;
    // Built once, since the audio thread sends them.
    const DMessagePtr mReselect;
    const DMessagePtr mRefresh;
};

} // namespace marrowfen
