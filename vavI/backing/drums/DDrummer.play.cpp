/*
 * Turns the loaded sections into sound, one block at a time, and decides which of them play.
 * Process reads the transport, follows jumps, retries a postponed selection, plans fills as a new
 * beat comes up and mixes the sounding players into the drum outputs. SelectSections picks the
 * levels nearest to the intensity, has their sections loaded and the others unloaded, and starts
 * the grooves; StartFill starts the fills. mStale ties the two together: it stays set while a
 * selection is postponed, and Process tries again until it clears. Init has to make the buffers
 * before Process renders anything.
 */
#include "backing/drums/DDrummer.h"

#include "backing/DMultiRexPlayer.h"
#include "dsp/TBuffer.h"
#include "effects/DPanLaw.h"
#include "engine/DLooperBay.h"
#include "engine/transport/DTransportNode.h"
#include "foundation/parameters/DControlFloatNode.h"

#include <algorithm>
#include <cmath>

namespace marrowfen {

namespace {

/// A beat is decided this early, so that a fill takes over from hits that are played a little ahead of it.
constexpr int64_t kBeatLeadTicks = 960;

/// No level is chosen that lies further off than this intensity does.
constexpr int64_t kBeyondEveryLevel = 200;

/// The same block on a clock that counts `rate` ticks for each of the transport's.
DBlockTicks AtRate(const DBlockTicks& block, double rate)
{
    // Both ends are truncated and the count is their difference, so that successive blocks meet
    // without gap or overlap. At rate 0.5, a block of 5 ticks at 101 runs from 50.5 to 53, giving
    // position 50, count 3 and, from a phase of 0, phase 0.5. The next block, at 106, starts at
    // 53.
    const double start = static_cast<double>(block.position) * rate;
    const int64_t position = TruncateToInt64(start);
    const int64_t end = TruncateToInt64(start + block.count * rate);
    return {position, static_cast<uint32_t>(end - position),
            start - static_cast<double>(position) + block.phase * rate};
}

} // namespace

// Rendering.

void DDrummer::Init(const DMessagePtr& settings)
{
    // A second Init must not leave an output on a buffer that is about to be replaced.
    Release();
    const DEngineSettings engine = DEngineSettings::From(settings);
    const auto create = [&](const char* name) {
        return TDSP::TBuffer::Create(engine.maxFrames, engine.sampleRate, name);
    };
    for (auto& buffer : mDrumBuffers)
        buffer = create("drum buf");
    mSectionBuffers = {create("temp left"), create("temp right")};
}

void DDrummer::Release()
{
    // The outputs were given plain pointers to the drum buffers, so they let go before the buffers
    // do.
    for (const auto& output : mOutputs)
        output->SetBuffer(nullptr, 0);
    mDrumBuffers = {};
    mSectionBuffers = {};
}

void DDrummer::Process()
{
    // Zero when no output is requested or there are no buffers. Neither the beat nor mNextPosition
    // moves on then.
    const int frames = RequestedFrames();
    if (frames == 0)
        return;
    const DTransportNode* transport = GetTransport();
    // At rest the sections still get an empty block, since a stopped player may go on sounding.
    if (!mPlaying || !transport || transport->IsStopped())
        return RenderSections(frames, {});

    // Needs mNextPosition as the last block left it, so it comes before the new value is set.
    FollowJump(*transport);
    if (mStale)
        ApplyIntensity(GetIntensity(), false);

    DBlockTicks block = DBlockTicks::Of(*transport, frames);
    mNextPosition = block.position + block.count;
    // Without a loop, the block that crosses the riff's end is cut there. In a riff of 1000 ticks,
    // 20 ticks at 990 become 10. A block that ends exactly on 1000 is left whole; the one after it
    // has no ticks left and ends the riff.
    const int64_t ticksLeft = transport->LengthInTicks() - block.position;
    const bool endsRiff = !transport->IsLoopOn() && block.count > ticksLeft;
    if (endsRiff)
        block.count = static_cast<uint32_t>(std::max<int64_t>(ticksLeft, 0));

    // From here on the block counts the players' ticks. The jump and the end of the riff were
    // judged in the transport's.
    block = AtRate(block, TickRate());
    if (!endsRiff)
        UpdateBeat(*transport, block.count);
    RenderSections(frames, block);
    if (endsRiff)
        TransportStopped();
}

// While the transport runs the answer is no, even if nothing sounds, because Process still has
// beats to follow. Otherwise it puts the same question to each player as RenderSections does
// before skipping one. No sections at all count as silent.
bool DDrummer::StandsSilent() const
{
    const DTransportNode* transport = GetTransport();
    if (mPlaying && transport && !transport->IsStopped())
        return false;
    return std::ranges::all_of(mSections, [](const auto& section) {
        const DMultiRexPlayer& player = section->Player();
        return player.IsStopped() && !player.IsSounding();
    });
}

/// The transport can move without a notice, as when the riff is shortened. The players would stay out of step.
void DDrummer::FollowJump(const DTransportNode& transport)
{
    // In a looped riff of 1000 ticks, 20 ticks at 990 leave mNextPosition at 1010. The next block
    // may start at 1010, or at 10 after the wrap; a start at 500 is a jump.
    const int64_t position = transport.GetTickPosition();
    if (mNextPosition && position != *mNextPosition && position != *mNextPosition - transport.LengthInTicks())
        PositionChanged(position);
}

// The first requested output sets the length, capped by the buffers: 512 frames against a capacity
// of 256 give 256.
int DDrummer::RequestedFrames() const
{
    const int capacity = mDrumBuffers[0] ? static_cast<int>(mDrumBuffers[0]->GetCapacity()) : 0;
    for (const auto& output : mOutputs)
        if (output->IsRequested())
            return std::min(output->RequestedFrames(), capacity);
    return 0;
}

void DDrummer::RenderSections(int frames, const DBlockTicks& block)
{
    const DStereoGain side = mPanLaw.Balance(mPan->GetValue());
    const float gain = mGain->GetValue();

    WrittenOutputs written{};
    for (const auto& section : mSections) {
        DMultiRexPlayer& player = section->Player();
        if (player.IsStopped() && !player.IsSounding())
            continue;
        // The sections take turns with this one pair of buffers, so what the previous one left has
        // to go.
        for (const auto& buffer : mSectionBuffers) {
            buffer->SetLength(frames);
            buffer->Clear();
        }
        player.Render(*mSectionBuffers[0], *mSectionBuffers[1], block.count, 1.0f, 1.0f, block.phase);
        MixSection(*section, 0, gain * side.left, written);
        MixSection(*section, 1, gain * side.right, written);
    }

    // An output that no section reached gets the looper bay's zero buffer, or null outside a bay,
    // with no frames.
    TDSP::TBuffer* silence = HasLooperBay() ? GetLooperBay()->GetZeroBuffer() : nullptr;
    for (int output = 0; output < kOutputCount; ++output) {
        if (written[output])
            mOutputs[output]->SetBuffer(mDrumBuffers[output].get(), frames);
        else
            mOutputs[output]->SetBuffer(silence, 0);
    }
}

void DDrummer::MixSection(const DDrumSection& section, int channel, float gain, WrittenOutputs& written)
{
    const TDSP::TBuffer& source = *mSectionBuffers[channel];
    for (int output = 0; output < kOutputCount; ++output) {
        const float share = section.GetGain(channel, output);
        if (share <= 0)
            continue;
        TDSP::TBuffer& mix = *mDrumBuffers[output];
        mix.SetLength(source.GetSize());
        if (std::exchange(written[output], true))
            mix.AddScaled(source, share * gain);
        else
            mix.MultiplyScalar(source, share * gain);
    }
}

// Fills.

bool DDrummer::EnterBeat(int64_t beat)
{
    // Many blocks fall within one beat; true comes just for the first of them, so a fill is
    // planned once a beat.
    return std::exchange(mLastBeat, beat) != beat;
}

void DDrummer::UpdateBeat(const DTransportNode& transport, uint32_t ticks)
{
    const int64_t position = PlayerPosition();
    // Counted from the block's end plus the lead: a block that ends 960 ticks before beat 3
    // already gives 3.
    int64_t beat = (position + ticks + kBeatLeadTicks) / kTicksPerQuarterNote;
    // The beat after the last is the first of the next pass, and must not count twice.
    if (transport.IsLoopOn() && beat * kTicksPerQuarterNote >= transport.LengthInTicks())
        beat = 0;
    if (!EnterBeat(beat))
        return;

    const int64_t fillTicks = mFills.Plan({.index = beat,
                                           .beatsPerBar = transport.GetTimeSigNumerator(),
                                           .beatsInRiff = transport.LengthInBeats(),
                                           .variation = mVariation->GetValue()});
    if (fillTicks > 0)
        StartFill(position, position + fillTicks);
}

// A fill that is already playing is left to finish. Grooves at the chosen level are given the
// fill's length as a start delay, except those that are both groove and fill.
void DDrummer::StartFill(int64_t from, int64_t to)
{
    for (const auto& section : mSections) {
        DMultiRexPlayer& player = section->Player();
        if (section->IsFill() && section->GetIntensity() == mLevels.fill) {
            if (player.IsStopped())
                player.StartRange(from, to);
        } else if (section->GetIntensity() == mLevels.groove && !section->IsBoth()) {
            player.SetStartDelay(static_cast<uint32_t>(to - from));
        }
    }
}

// Intensity.

DDrummer::Levels DDrummer::Levels::NearestTo(int64_t intensity, const DDrumSectionList& sections)
{
    // As reals, since a part file can hold any number.
    const auto distance = [&](int64_t level) {
        return std::abs(static_cast<double>(level) - static_cast<double>(intensity));
    };
    const auto consider = [&](std::optional<int64_t>& best, int64_t level) {
        if (distance(level) < distance(best.value_or(kBeyondEveryLevel)))
            best = level;
    };

    // On a tie the earlier section wins: for intensity 50, 40 listed before 60 gives 40. For
    // intensity 90, a lone level of 250 is 160 away, further than the 110 to the limit, so the
    // level stays unset.
    Levels levels;
    for (const auto& section : sections) {
        if (!section->IsFill())
            consider(levels.groove, section->GetIntensity());
        if (section->IsFill() || section->IsBoth())
            consider(levels.fill, section->GetIntensity());
    }
    return levels;
}

// A level that is unset equals no intensity, so it includes nothing.
bool DDrummer::Levels::Includes(const DDrumSection& section) const
{
    return section.GetIntensity() == groove || (section.IsFill() && section.GetIntensity() == fill);
}

void DDrummer::Reselect()
{
    // Set beforehand, so that a selection that has to wait is tried again by a later block.
    mStale = true;
    ApplyIntensity(GetIntensity(), false);
}

void DDrummer::ApplyIntensity(int32_t intensity, bool loadNow)
{
    SelectSections(mSections, intensity, loadNow);
}

void DDrummer::SelectSections(const DDrumSectionList& sections, int32_t intensity, bool loadNow)
{
    if (sections.empty()) {
        mStale = false;
        return;
    }
    // Leaves mStale as it is, so a due selection can still be made once a loader is set again.
    if (mAborted)
        return;
    mLevels = Levels::NearestTo(intensity, sections);

    const auto isLoading = [](const auto& section) { return section->Player().IsLoading(); };
    const auto isStopped = [](const auto& section) { return section->Player().IsStopped(); };
    // A change of level waits for loads in progress. A start cannot, or another riff's load would cost it a downbeat.
    const bool isStarting = mPlaying && std::all_of(sections.begin(), sections.end(), isStopped);
    if (isStarting || std::none_of(sections.begin(), sections.end(), isLoading)) {
        // With no loader to hand the work to, the players load on the calling thread.
        DNode* loader = loadNow ? nullptr : mLoader.Read()->Get();
        for (const auto& section : sections)
            FollowSelection(*section, mLevels.Includes(*section), loader);
        mStale = false;
    }
    // While playing, each block tries a postponed selection again. At rest the loader has to remind us.
    if (!mPlaying)
        PostRefresh();
}

// The load is requested before the start. A groove that is already playing goes on undisturbed,
// and a stopped one joins at the current position. Fills are loaded but not started, which is left
// to StartFill.
void DDrummer::FollowSelection(DDrumSection& section, bool chosen, DNode* loader)
{
    DMultiRexPlayer& player = section.Player();
    if (!chosen) {
        player.RequestUnload(loader);
        player.Stop();
        return;
    }
    player.RequestLoad(loader);
    if (mPlaying && !section.IsFill() && player.IsStopped())
        player.Start(PlayerPosition());
}

void DDrummer::PostRefresh()
{
    auto* loader = mLoader.Read()->Get<DLooper>();
    if (loader && loader->IsRunning())
        SendMessage(loader, mRefresh);
}

} // namespace marrowfen
