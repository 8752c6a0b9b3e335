/*
 * Detects a count-in from the level of the incoming sound and acts on it. Process filters each
 * block into a queue, and AnalyseWindow takes 600 samples at a time to the method for the current
 * state: settling, scanning for a first attack, then waiting in turn for a fall and the next
 * attack, until a bar is counted and CountIn waits out the last beat. The two switches start and
 * stop this through Restart. Status notes gather in a small array on the way, and a message that
 * the bay sends to itself turns them into text later.
 */
#include "riffs/DJuntBay.h"

#include "dsp/TBuffer.h"
#include "dsp/TParametricFilter.h"
#include "engine/transport/DTransportNode.h"
#include "foundation/AudioThreadRules.h"
#include "foundation/DMessageFunctor.h"
#include "foundation/Format.h"
#include "riffs/DCollaboration.h"
#include "riffs/DeviceLatency.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <span>

namespace marrowfen {

namespace {

constexpr char kTrue[] = "true";
constexpr char kFalse[] = "false";
constexpr char kStatusScanning[] = "JUNT : SCANNING";
constexpr char kStatusCounting[] = "JUNT : COUNTING ";

// In thousandths of a beat per minute, so 40 to 250 BPM. At 44100 Hz that makes a longest beat of
// 66150 samples and a shortest of 10584.
constexpr int64_t kSlowestTempo = 40000;
constexpr int64_t kFastestTempo = 250000;
constexpr int64_t kTempoUnitsPerBpm = 1000;

constexpr int64_t kWindowLength = 600;
/// Lets the sound of reaching for the button die away.
constexpr int64_t kSettleLength = 20000;
/// The change of level from one window to the next that counts as a rise or a fall.
constexpr float kLevelStep = 0.005f;

// The pick's click lies above the ringing strings.
constexpr float kHighpassFrequency = 1000.0f;
constexpr float kHighpassQ = 0.5f;

} // namespace

DJuntBay::DJuntBay(std::string_view name)
    : DBay(name),
      mArm("arm", kFalse),
      mSetTempo("settempo", kSwitchOff),
      mWriteOutStatus(MakeRepeatingFunctionMessage(
          std::make_shared<DLambdaFunctor<std::function<void()>>>(std::function<void()>([this] { WriteOutStatus(); }))))
{
    mArm.SetChoices({kFalse, kTrue});
    mSetTempo.SetChoices({kSwitchOn, kSwitchOff});
    for (DNode* toggle : {&mArm, &mSetTempo}) {
        AddChild(toggle);
        toggle->AddObserver(this);
    }
    AddPort(mInput);
}

// Defined here because the header only forward-declares TParametricFilter, and a unique_ptr needs
// the whole type to delete it.
DJuntBay::~DJuntBay() = default;

void DJuntBay::Init(const DMessagePtr& settings)
{
    const auto engine = DEngineSettings::From(settings);
    mSampleRate = engine.sampleRate;
    mShortestBeat = DPPQConverter(kFastestTempo, mSampleRate).TicksToSamples(kTicksPerQuarterNote);
    mLongestBeat = DPPQConverter(kSlowestTempo, mSampleRate).TicksToSamples(kTicksPerQuarterNote);
    mWork = TDSP::TBuffer::Create(engine.maxFrames, mSampleRate);
    mFilter = TDSP::TParametricFilter::Create(mSampleRate, "highpass");
    // Up to one whole window can stay behind from the last block, so this is room enough for
    // Process to append a block of maxFrames without allocating.
    mQueue.reserve(engine.maxFrames + kWindowLength);
}

void DJuntBay::Release()
{
    mFilter.reset();
    mWork.reset();
}

// The switches.

bool DJuntBay::IsArmed() const
{
    return mArm.Equals(kTrue);
}

bool DJuntBay::SetsTempo() const
{
    return mSetTempo.Equals(kSwitchOn);
}

void DJuntBay::TargetValueChanged(const DMessagePtr& message)
{
    // Any notice, even one from the transport, makes a settling period start over.
    mSettleCount = 0;
    const std::string* arm = message->PeekString(mArm.Path());
    const std::string* setTempo = message->PeekString(mSetTempo.Path());
    if (!arm && !setTempo)
        return HandleTransportMessage(message);

    // Switching either one on starts afresh, even in the middle of a count. Switching one off
    // stops the detector only if the other is off too; otherwise the count goes on.
    if (arm ? *arm == kTrue : *setTempo == kSwitchOn) {
        Restart(State::Settling);
    } else if (!(arm ? SetsTempo() : IsArmed())) {
        if (setTempo)
            NoteStatus({StatusNote::Kind::Clear});
        Restart(State::Idle);
    }
    UpdateStatus();
}

void DJuntBay::Restart(State state)
{
    // Must come before the state is set, because it sets Scanning itself.
    ScanAgain();
    mState = state;
    mPreviousLevel = 0.0f;
    mBeatCounter = 0;
    mFell = false;
    mAttackPending = false;
    mQueue.clear();
}

void DJuntBay::TargetRemoved(DNode* target)
{
    // The transport may be gone already, and then there is nothing left to compare with.
    if (!GetTransport() || target == GetTransport())
        SetTransportPointer(nullptr);
}

void DJuntBay::TransportChanged()
{
    if (const DTransportNode* transport = GetTransport())
        transport->IsLocked() ? TransportLocked() : TransportUnlocked();
    UpdateStatus();
}

void DJuntBay::TransportLocked()
{
    // Disabled while on, the switch could never go off again, and the detector would count for ever.
    mSetTempo.SetValue(kSwitchOff);
    if (!mSetTempo.IsDisabled())
        mSetTempo.SetDisabled(true);
}

void DJuntBay::TransportUnlocked()
{
    if (mSetTempo.IsDisabled())
        mSetTempo.SetDisabled(false);
}

DTransportNode* DJuntBay::FindLoopTransport() const
{
    return Parent() ? Parent()->FindNode<DTransportNode>("rs.looptp") : nullptr;
}

// Listening.

void DJuntBay::Process()
{
    PostStatusNotes();
    // Time passes for the detector only here: while it is idle, the transport runs or the input
    // has no data, no counter moves.
    DTransportNode* transport = mState == State::Idle ? nullptr : GetTransport();
    if (!transport || !transport->IsStopped() || !mWork || !mInput.HasData())
        return;

    const int frames = mInput.ReadFrameCount();
    mWork->SetLength(frames);
    mWork->Copy(*mInput.ReadBuffer());
    mFilter->Highpass(kHighpassFrequency, kHighpassQ, *mWork, *mWork);
    mQueue.insert(mQueue.end(), mWork->GetData(), mWork->GetData() + frames);

    // A queue of exactly 600 waits for the next block. Two blocks of 1024 frames give one window
    // with 424 left over, then two with 248 left over.
    while (std::ssize(mQueue) > kWindowLength) {
        AnalyseWindow(*transport);
        // CountBeat may have emptied the queue through Restart, so there can be fewer than 600
        // samples to erase, or none.
        mQueue.erase(mQueue.begin(), mQueue.begin() + std::min<int64_t>(kWindowLength, std::ssize(mQueue)));
    }
}

float DJuntBay::WindowRms() const
{
    // Reads a full window without checking, and relies on the loop in Process for that many
    // samples. The sum of squares of 600 samples of 0.1 is 6, which gives a level of 0.1.
    const float energy = std::inner_product(mQueue.begin(), mQueue.begin() + kWindowLength, mQueue.begin(), 0.0f);
    return std::sqrt(energy / kWindowLength);
}

void DJuntBay::AnalyseWindow(DTransportNode& transport)
{
    switch (mState) {
    case State::Idle:
        return;
    case State::Settling:
        return Settle(WindowRms());
    case State::Scanning:
        return Scan(WindowRms());
    case State::AfterBeat:
        return AwaitFall(WindowRms());
    case State::AwaitingBeat:
        // An attack counts even when it came in the last window before the time-out.
        return mAttackPending ? CountBeat(transport) : AwaitBeat(WindowRms());
    case State::CountIn:
        return CountIn(transport);
    }
}

bool DJuntBay::Rises(float level) const
{
    return level - mPreviousLevel > kLevelStep;
}

bool DJuntBay::HasTimedOut() const
{
    return mBeatCounter > mShortestBeat + mLongestBeat;
}

void DJuntBay::Settle(float level)
{
    // The count passes 20000 after 34 windows (20400), so the 35th is the last to be ignored.
    if (mSettleCount > kSettleLength) {
        mState = State::Scanning;
        mSettleCount = 0;
    }
    mPreviousLevel = level;
    mSettleCount += kWindowLength;
}

void DJuntBay::Scan(float level)
{
    if (Rises(level)) {
        NoteStatus({StatusNote::Kind::Counting, 1});
        mState = State::AfterBeat;
        mBeatCounter = 0;
    }
    mPreviousLevel = level;
}

void DJuntBay::AwaitFall(float level)
{
    // mPreviousLevel keeps the attack's own level until the fall, so a slow decay adds up over
    // several windows instead of being missed.
    if (!mFell && mPreviousLevel - level > kLevelStep) {
        mFell = true;
        mPreviousLevel = level;
    }
    // The wait for the shortest beat keeps one stroke from counting twice. At 44100 Hz the next
    // attack is looked for once the counter reaches 10800, the first multiple of 600 above 10584.
    if (mFell && mBeatCounter > mShortestBeat) {
        mFell = false;
        mState = State::AwaitingBeat;
    } else if (HasTimedOut()) {
        ScanAgain();
    }
    mBeatCounter += kWindowLength;
}

void DJuntBay::AwaitBeat(float level)
{
    if (HasTimedOut()) {
        NoteStatus({StatusNote::Kind::Scanning});
        return ScanAgain();
    }
    // Only noted here; CountBeat takes it up in the next window, when mBeatCounter includes this
    // one.
    mAttackPending = Rises(level);
    mBeatCounter += kWindowLength;
    mPreviousLevel = level;
}

void DJuntBay::CountBeat(DTransportNode& transport)
{
    mIntervalSum += mBeatCounter;
    // The first attack, found by Scan, ends no interval, so n intervals mean n + 1 beats. A bar of
    // four is complete at the third interval.
    const int64_t beats = ++mIntervalCount + 1;
    NoteStatus({StatusNote::Kind::Counting, beats});
    mAttackPending = false;
    mBeatCounter = kWindowLength; // The attack was in the window before this one.
    mState = State::AfterBeat;
    if (beats < transport.GetTimeSigNumerator())
        return;

    if (SetsTempo()) {
        // Needs the interval sums, which Restart clears below.
        const int64_t tempo = ComputeTempo();
        const DAudioChange tempoFound; // Once a count, and the views are told under the tree lock.
        transport.SetTempo(tempo);
        NoteStatus({StatusNote::Kind::TempoSet, beats, tempo / kTempoUnitsPerBpm});
    } else {
        NoteStatus({StatusNote::Kind::Record, beats});
    }
    Restart(State::CountIn);
    // Set again because Restart has zeroed it; the last attack is still one window back.
    mBeatCounter = kWindowLength;
}

void DJuntBay::CountIn(const DTransportNode& transport)
{
    mBeatCounter += kWindowLength;
    // Asked now rather than at the set-up: a sound server may change its buffer size, and the latencies with it.
    const DeviceLatency latency = DeviceLatency::Of(*this);
    // The latencies bring the start forward. With a beat of 22050 samples and 256 each way, 768
    // are added, so the wait ends at 21600 rather than at 22200.
    if (mBeatCounter + latency.input + 2 * latency.output <= transport.TicksToSamples(kTicksPerQuarterNote))
        return;
    NoteStatus({StatusNote::Kind::Clear});
    // The count-in ends once, and starts the recording and puts its switches back there.
    const DAudioChange countInEnds;
    if (IsArmed()) {
        if (DTransportNode* loop = FindLoopTransport())
            loop->Record();
        mArm.SetValue(kFalse);
    }
    mSetTempo.SetValue(kSwitchOff);
    mState = State::Idle;
}

void DJuntBay::ScanAgain()
{
    // mPreviousLevel stays, so the next first attack must rise above the last level stored. Scan
    // zeroes mBeatCounter when it finds one.
    mIntervalSum = 0;
    mIntervalCount = 0;
    mState = State::Scanning;
}

int64_t DJuntBay::ComputeTempo() const
{
    // CountBeat has just raised the count, so it is at least 1. Three intervals of 22200 at 44100
    // Hz are 0.5034 seconds a beat, or 119.19 BPM, which is rounded to 119 and returned as 119000.
    const int64_t meanInterval = mIntervalSum / mIntervalCount;
    const float secondsPerBeat = static_cast<float>(meanInterval) / mSampleRate;
    return std::lround(60.0f / secondsPerBeat) * kTempoUnitsPerBpm;
}

// The status line.

void DJuntBay::NoteStatus(StatusNote note)
{
    // More notes than a block can make; the latest one counts most.
    mStatusNotes[std::min(mStatusNoteCount, kMostStatusNotes - 1)] = note;
    mStatusNoteCount = std::min(mStatusNoteCount + 1, kMostStatusNotes);
    PostStatusNotes();
}

void DJuntBay::PostStatusNotes()
{
    // Held elsewhere, it is still waiting to be handled; if the tree lock is held, the next block asks again.
    if (mStatusNoteCount > 0 && mWriteOutStatus.use_count() == 1)
        (void)TrySendMessage(this, mWriteOutStatus);
}

void DJuntBay::WriteOutStatus()
{
    // Taking the count also empties the list, so each note goes out once. Until this runs, a
    // failed send leaves the notes in place for the next block.
    const size_t count = std::exchange(mStatusNoteCount, 0);
    for (const StatusNote& note : std::span(mStatusNotes).first(count))
        SendMessageTo(kPathApp, StatusMessage(note));
}

DMessagePtr DJuntBay::StatusMessage(const StatusNote& note)
{
    const auto push = [](const std::string& text) { return MakeMessage(kMsgPushStatus, {{kKeyStatus, text}}); };
    // With 4 beats and 119 BPM the TempoSet text reads "JUNT : COUNTING 4 -> TEMPO SET : 119".
    const std::string count = Format("%s%d", kStatusCounting, note.beats);
    switch (note.kind) {
    case StatusNote::Kind::Scanning:
        return push(kStatusScanning);
    case StatusNote::Kind::Counting:
        return push(count);
    case StatusNote::Kind::TempoSet:
        return push(Format("%s -> TEMPO SET : %d", count, note.bpm));
    case StatusNote::Kind::Record:
        return push(count + " -> RECORD");
    case StatusNote::Kind::Clear:
        break;
    }
    return MakeMessage(kMsgClearStatus);
}

void DJuntBay::UpdateStatus()
{
    const auto collaboration = DCollaboration::Current();
    const DTransportNode* loop = FindLoopTransport();
    // Leaves the status line alone while a connected session synchronises, and while the loop
    // transport is missing or running.
    if ((collaboration->IsConnected() && collaboration->IsSynchronising()) || !loop || !loop->IsStopped())
        return;
    NoteStatus({SetsTempo() || IsArmed() ? StatusNote::Kind::Scanning : StatusNote::Kind::Clear});
}

} // namespace marrowfen
