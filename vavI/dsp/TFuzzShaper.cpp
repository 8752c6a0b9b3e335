/*
 * Runs a block through an antialias filter, a highpass, a gain, a hard clip, a lowpass and a DC
 * blocker, in that order. The entry points here end in Fuzz, which works on one shaper or on
 * several side by side. Filter state is copied out of the shapers at the start and written back at
 * the end, so that each block goes on where the last one stopped.
 */
#include "dsp/TFuzzShaper.h"

namespace TDSP {

namespace {

constexpr float kAntialiasCutoff = 0.15f;
// The clip runs this far to either side of the centre. A centre of 0.1 gives -0.1 to 0.3, so the
// two halves of a wave flatten at different levels.
constexpr float kClipReach = 0.2f;

} // namespace

std::unique_ptr<TFuzzShaper> TFuzzShaper::Create(float centre, float highpassFrequency, float lowpassFrequency,
                                                 const std::string& name)
{
    return std::make_unique<TFuzzShaper>(centre, highpassFrequency, lowpassFrequency, name);
}

TFuzzShaper::TFuzzShaper(float centre, float highpassFrequency, float lowpassFrequency, const std::string& name)
    : TWaveShaper(kAntialiasCutoff, name, "TFuzzShaper"),
      mCentre(centre),
      mHighpassFrequency(highpassFrequency),
      mLowpassFrequency(lowpassFrequency)
{
}

void TFuzzShaper::Reset()
{
    TWaveShaper::Reset();
    mHighpass.Reset();
    mLowpass.Reset();
}

// The clip keeps silence only where it spans zero.
bool TFuzzShaper::IsAtRest() const
{
    // A centre of 0.3 clips to the range 0.1 to 0.5. Silence would leave the clip as 0.1 and set
    // the lowpass and the DC blocker moving again.
    return TWaveShaper::IsAtRest() && mHighpass.IsAtRest() && mLowpass.IsAtRest() && mCentre - kClipReach <= 0.0f &&
           mCentre + kClipReach >= 0.0f;
}

void TFuzzShaper::ProcessInPlace(TBuffer& buffer)
{
    TFuzzShaper* const shapers[] = {this};
    TBuffer* const buffers[] = {&buffer};
    const TBuffer* const drives[] = {nullptr};
    Fuzz<1>(shapers, buffers, drives);
}

void TFuzzShaper::ProcessDrivenInPlace(TBuffer& buffer, const TBuffer& drive)
{
    TFuzzShaper* const shapers[] = {this};
    ProcessDrivenTogether(shapers, std::array{&buffer}, std::array{&drive});
}

void TFuzzShaper::ProcessDrivenTogether(std::span<TFuzzShaper* const> shapers, std::span<TBuffer* const> buffers,
                                        std::span<const TBuffer* const> drives)
{
    // The other two spans are indexed by the count of shapers, so they must be at least as long.
    // If a register holds four lanes, seven shapers run as a group of four and a rest of three. A
    // rest of zero matches no case, and empty spans do nothing.
    size_t first = 0;
    for (; first + kLanesInARegister <= shapers.size(); first += kLanesInARegister)
        Fuzz<kLanesInARegister>(&shapers[first], &buffers[first], &drives[first]);
    switch (shapers.size() - first) {
    case 1:
        return Fuzz<1>(&shapers[first], &buffers[first], &drives[first]);
    case 2:
        return Fuzz<2>(&shapers[first], &buffers[first], &drives[first]);
    case 3:
        return Fuzz<3>(&shapers[first], &buffers[first], &drives[first]);
    }
}

// Each shaper's filters step in a lane of their own. The sections are copies, which the samples cannot alias and which
// therefore stay in registers.
template <size_t kCount>
void TFuzzShaper::Fuzz(TFuzzShaper* const* shapers, TBuffer* const* buffers, const TBuffer* const* drives)
{
    std::array<TBiquadFilter::Section, kCount> antialias;
    std::array<TFirstOrderFilter::Section, kCount> highpass, lowpass, dcBlocker;
    std::array<float*, kCount> samples;
    std::array<const float*, kCount> gains;
    // Each lane is tuned to its own buffer's sample rate. A shaper may appear only once in a
    // group, since two lanes would start from the same state and the later write-back would win.
    for (size_t c = 0; c < kCount; ++c) {
        TFuzzShaper& shaper = *shapers[c];
        const float sampleRate = buffers[c]->GetSampleRate();
        antialias[c] = shaper.mAntialias.GetSection();
        highpass[c] = shaper.mHighpass.Tuned(sampleRate, shaper.mHighpassFrequency);
        lowpass[c] = shaper.mLowpass.Tuned(sampleRate, shaper.mLowpassFrequency);
        dcBlocker[c] = shaper.mDCBlocker.Tuned(sampleRate, kDCBlockerFrequency);
        samples[c] = buffers[c]->GetData();
        gains[c] = drives[c] ? drives[c]->GetData() : nullptr;
    }
    TBiquadFilter::SectionLanes antialiasLanes = TBiquadFilter::ToLanes(antialias);
    TFirstOrderFilter::SectionLanes highpassLanes = TFirstOrderFilter::ToLanes(highpass);
    TFirstOrderFilter::SectionLanes lowpassLanes = TFirstOrderFilter::ToLanes(lowpass);
    TFirstOrderFilter::SectionLanes dcBlockerLanes = TFirstOrderFilter::ToLanes(dcBlocker);

    // The first buffer's length stands for the whole group, so no other buffer or drive may be
    // shorter.
    const size_t frames = buffers[0]->GetSize();
    for (size_t i = 0; i < frames; ++i) {
        FourLanes x{}, drive{};
        for (size_t c = 0; c < kCount; ++c) {
            x[c] = samples[c][i];
            drive[c] = gains[c] ? gains[c][i] : 1.0f;
        }
        x = highpassLanes.Highpass(antialiasLanes.Step(x)) * drive;
        for (size_t c = 0; c < kCount; ++c)
            samples[c][i] = x[c];
    }
    // Clipping has no memory, so it can run over whole buffers between the two filter passes and
    // give the same result as sample by sample.
    for (size_t c = 0; c < kCount; ++c)
        buffers[c]->Clip(shapers[c]->mCentre - kClipReach, shapers[c]->mCentre + kClipReach);
    for (size_t i = 0; i < frames; ++i) {
        FourLanes x{};
        for (size_t c = 0; c < kCount; ++c)
            x[c] = samples[c][i];
        // The DC blocker comes last because a clip around a centre other than zero leaves an
        // offset in the signal.
        x = dcBlockerLanes.Highpass(lowpassLanes.Lowpass(x));
        for (size_t c = 0; c < kCount; ++c)
            samples[c][i] = x[c];
    }

    // The loops advanced only the copies. Without this step the next block would start from stale
    // filter state and could click at the seam.
    for (size_t c = 0; c < kCount; ++c) {
        TFuzzShaper& shaper = *shapers[c];
        shaper.mAntialias.GetSection() = TBiquadFilter::FromLane(antialiasLanes, c);
        shaper.mHighpass.Resume(TFirstOrderFilter::FromLane(highpassLanes, c));
        shaper.mLowpass.Resume(TFirstOrderFilter::FromLane(lowpassLanes, c));
        shaper.mDCBlocker.Resume(TFirstOrderFilter::FromLane(dcBlockerLanes, c));
    }
}

} // namespace TDSP
