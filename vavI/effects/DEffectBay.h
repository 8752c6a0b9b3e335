#pragma once

#include "engine/DBay.h"
#include "foundation/parameters/DControlStringNode.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace TDSP {
class TBuffer;
}

namespace marrowfen {

class DControlBay;
class DEffectNubBay;
class DPiratePort;
class DTransportNode;

/// The built-in effects are all stereo.
inline constexpr unsigned kEffectChannels = 2;

/// One block of an effect's work. Every buffer is `frames` long.
struct DEffectBlock {
    /// One for each channel. Other bays read the inputs too, so they are never written.
    const TDSP::TBuffer* const* inputs;
    TDSP::TBuffer* const* outputs;
    /// One for each AddFloatParameter, with a value for every frame.
    const TDSP::TBuffer* const* controls;
    unsigned frames;
    /// Whether any control ramps. If none does, the first sample of each is all there is to read.
    bool controlsChanged;
};

/// The base of every insert effect: a bay with an import and an export for each channel, and a "bypass" node that is,
/// for all its name, a power switch: "on" runs the effect and "off" passes the input through without copying it.
///
/// An effect that is off has no DSP objects. While the engine runs they are made and freed on the main thread, so a
/// change of the switch goes through a short spell in which audio passes through:
///
///     off --"on"--> starting --main thread--> running --"off"--> stopping --two blocks, main thread--> off
///
/// The main thread acts on where the switch stands by then, so no order of changes leaves the two out of step.
///
/// Threads. CreateDSP, DeleteDSP, ResetDSP, SetBlockSize, EffectProcess, TailFrames, IsAtRest and Rest are called
/// under DSPLock. A subclass takes that lock wherever else it touches its DSP objects, and checks that they exist: a
/// change of device frees them for a while although the effect is on. DeleteDSP is not called on destruction.
class DEffectBay : public DBay {
public:
    /// The effect starts switched off.
    explicit DEffectBay(std::string_view name);
    DEffectBay(const DEffectBay&) = delete;
    ~DEffectBay() override;

    /// Any thread. Bypassing holds from the next block on; running waits for the DSP objects.
    void SetBypass(bool bypass);
    bool IsBypassed() const { return mBypassed; }
    bool IsAllocated() const { return mAllocated; }
    /// Where the switch stands, which the two flags above follow a little later.
    bool IsSwitchedOn() const { return mBypass.Equals(kSwitchOn); }
    DControlStringNode& BypassNode() { return mBypass; }

    /// The transport is borrowed. GetTransport gives null before there is one, and once it has been destroyed.
    void SetTransport(DTransportNode* transport);
    DTransportNode* GetTransport() const;

    /// These make and free the DSP objects at once, wherever the switch stands; neither minds being repeated. Not for
    /// the audio thread.
    void StartDSP();
    void StopDSP();

    /// Any thread. Has the main thread forget the signal so far, while the effect is suspended with its riff or, after
    /// ClearOnceIdle, while it idles, so that the Reset that starts it again finds nothing to do on the audio thread. A
    /// block in which it works undoes this.
    void ClearWhileIdle();
    /// Main thread: the same for an effect that is suspended with its riff, which has no block to ask again.
    void ClearWhileSuspended();
    /// For a riff that stops, or is built: until the next Reset, the effect is cleared as soon as its input is silent
    /// and its tail is out. Switching it on leaves that as it was. Any thread.
    void ClearOnceIdle()
    {
        mClearOnceIdle = true;
        NoteChange();
    }
    /// Whether a Reset would find nothing to forget.
    bool IsCleared() const { return mCleared; }
    /// Whether the last block came in silent and found the effect at rest, so that only its clocks moved. Any thread.
    bool IsResting() const { return mResting; }
    /// Whether a block that brings no input, or only the exact silence that comes after a stop, would change nothing in
    /// the effect nor in what it publishes: it is off and done stopping, or its last block had no signal and no tail,
    /// and it owes the main thread no clearing. The engine's thread, between blocks.
    bool WaitsForSignal(bool silenceComes) const;
    /// Has the effect count each change of what WaitsForSignal reads, other than its own blocks, in `changes`: its
    /// switch, its DSP objects coming and going, a reset, a clearing. A strip that holds many effects keeps one such
    /// count for all, so that while it rests one load tells it that none of them has changed. Before the engine runs.
    void CountChangesIn(std::atomic<uint32_t>& changes) { mChanges = &changes; }

    /// For an effect with an editor window of its own, over the application's window. Main thread.
    virtual void HideEditor(DNode* /*parentWindow*/) {}
    virtual void ShowEditor(DNode* /*parentWindow*/) {}

    /// Null, unless a subclass can be copied. A copy has the parameters' values and is switched off.
    std::unique_ptr<DNode> Clone() const override;
    /// An effect that is switched off saves only its switch.
    void WriteMeta(const DMessagePtr& message) override;
    /// Acts on "bypass". An override passes every notice on to it.
    void TargetValueChanged(const DMessagePtr& message) override;
    void Reset() override;
    /// For a riff that starts: the effect resets itself at its next block, before it plays, on whichever thread runs
    /// it, so that a riff's two hundred effects need not be reset one after another. Any thread.
    void ResetBeforeNextBlock();
    void ProcessTree() override;

protected:
    // For constructors.

    void AddChannel(std::string_view name);
    /// Declares a parameter that reaches EffectProcess as a control buffer. Its node is at "<name>.<name>".
    void AddFloatParameter(std::string_view name, float minimum, float maximum, float start, std::string_view units);
    void AddParameters(std::initializer_list<DNode*> parameters);
    /// Has TargetValueChanged hear of these.
    void Observe(std::initializer_list<DNode*> parameters);

    // What a subclass does.

    /// Makes the DSP objects from the parameters' present values. Without an audio device `maxFrames` is 0.
    virtual void CreateDSP(unsigned /*maxFrames*/, float /*sampleRate*/, const DMessagePtr& /*settings*/) {}
    virtual void DeleteDSP() {}
    /// Forgets the signal so far.
    virtual void ResetDSP() {}
    /// Comes before a block whose length differs from the last one's, or from `maxFrames`.
    virtual void SetBlockSize(unsigned /*frames*/) {}
    virtual void EffectProcess(const DEffectBlock& /*block*/) {}
    /// How long the effect goes on sounding, and fading, after its input has stopped.
    virtual int64_t TailFrames() const { return 0; }
    /// Whether all that the effect remembers of its input has fallen below TDSP::kQuietLevel. Only then does a block of
    /// exact silence go to Rest in place of EffectProcess; an effect that cannot tell never rests.
    virtual bool IsAtRest() const { return false; }
    /// A silent block at rest, whose outputs the caller silences: forgets what is left of the input, so that silence
    /// stays exact, and moves on whatever runs on time alone, such as an oscillator, as EffectProcess would.
    virtual void Rest(const DEffectBlock& /*block*/) {}
    virtual void TransportAttached() {}
    /// Follows the DeleteDSP of an effect that was stopped, but not that of a change of device.
    virtual void SwitchedOff() {}

    DLock& DSPLock() const;
    /// The main thread's loop, or null while the effect is not in the application's tree.
    DNode* FindApplication() const;
    /// A message for the application that runs `work` under DSPLock each time it is sent, unless the DSP objects, or
    /// the effect, are gone by then. Built beforehand, it lets a block ask for work without allocating.
    DMessagePtr MakeMainThreadJob(std::function<void()> work) const;

    /// Puts in place, under DSPLock, what a DSPBuild has made.
    using DSPInstall = std::function<void()>;
    /// Makes, without DSPLock, what takes long to make, such as a shaper, and gives what puts it in place.
    using DSPBuild = std::function<DSPInstall()>;
    /// The same as MakeMainThreadJob, for work that builds: the audio thread, whose blocks wait for DSPLock, must not
    /// wait for the building too. Under the lock `plan` gives what is to be built, or nothing once all is as the
    /// settings ask; the build runs without it, and its install under it again, unless the DSP objects that it was
    /// planned for, or the effect, are gone by then. Once it is in place `plan` is asked again, since the settings may
    /// have moved meanwhile. What an install replaces is freed without the lock.
    DMessagePtr MakeMainThreadBuild(std::function<DSPBuild()> plan) const;

    static bool IsAbout(const DMessagePtr& notice, const DNode& node) { return notice->Has(node.Path()); }

    template <class Effect>
    std::unique_ptr<Effect> CloneAs() const
    {
        auto copy = std::make_unique<Effect>(Name());
        CopyParametersTo(*copy);
        return copy;
    }

private:
    friend class DEffectNubBay;
    struct Anchor;

    void SwitchMoved();
    void FollowSwitch();
    DMessagePtr MakeFollowJob() const;
    void PostFollowSwitch();
    bool IsEngineLive() const;
    bool IsBeingProcessed() const;
    bool IsSuspendedInTree() const;
    void ClearIfIdle();
    void ResetIfDue();
    void SetUp(const DMessagePtr& settings);
    void TearDown();
    void BuildDSP();
    void FreeDSP();
    void CopyParametersTo(DEffectBay& copy) const;
    void NoteChange() { mChanges->fetch_add(1, std::memory_order_release); }

    const std::shared_ptr<Anchor> mAnchor;
    DControlStringNode mBypass;
    DEffectNubBay* mNub;
    std::vector<DControlBay*> mParameterBays;
    std::vector<std::unique_ptr<DPiratePort>> mPorts;
    std::atomic<bool> mAllocated = false;
    std::atomic<bool> mBypassed = true; // Only ever false while allocated.
    std::atomic<int> mBypassedBlocks = 0;
    /// Whether the DSP objects have forgotten the signal, and processed none since.
    std::atomic<bool> mCleared = false;
    std::atomic<bool> mClearOnceIdle = false;
    std::atomic<bool> mResetDue = false;
    /// While the main thread clears the DSP objects under DSPLock, for as long as that takes: a reverb's, more than a
    /// millisecond.
    std::atomic<bool> mClearing = false;
    std::atomic<bool> mResting = false;
    std::atomic<uint32_t> mOwnChanges = 0;
    std::atomic<uint32_t>* mChanges = &mOwnChanges;
    /// Counts the makings of the DSP objects, so that what was built for one is never put into another.
    uint64_t mDSPMakings = 0;
    const DMessagePtr mFollowJob;
    const DMessagePtr mClearJob;

    // Guarded by DSPLock, except that the audio thread, which alone writes it, reads mIdle without it.
    bool mIdle = false; // The last block had no signal and no tail to play, and left the DSP objects alone.
    DNodeRef mTransport;
    DMessagePtr mSettings; // Null while the engine has not set the effect up.
    bool mHasDSP = false;
};

} // namespace marrowfen
