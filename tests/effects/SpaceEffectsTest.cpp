// The effects that go on sounding: echo and reverb.

#include "effects/DEchoBay.h"
#include "effects/DReverbBay.h"
#include "effects/ReverbImpulses.h"
#include "support/dsp/Signals.h"
#include "support/effects/EffectRig.h"
#include "support/foundation/CountAllocations.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <complex>
#include <fstream>
#include <gtest/gtest.h>
#include <numbers>
#include <numeric>

namespace marrowfen::test {
namespace {

// Plays clicks, noise and sine bursts through an echo or a reverb held by an EffectRig, and reads
// delays, gains, tails and decay off the sound that comes back. The rig stands in for both
// threads: RunBlocks, Render and Process run audio blocks, PumpEngine delivers settings to the
// engine, and PumpApp does the main thread's work. Several reverb tests stop the automatic
// main-thread turns with SetPumpsApp(false), to tell what a block does before anything is built
// for it from what it does afterwards. Positions are in frames at 44100 a second.
constexpr size_t kSecond = 44100;
// 22050 frames, where the echo's first two lines repeat while they follow the rig's starting
// tempo.
constexpr size_t kBeat = kSecond / 2;

StereoSignal ClickOnTheLeft(size_t frames)
{
    return {Impulse(frames), Signal(frames)};
}

/// The damping spreads a click out, but keeps its sum.
float ClickAt(const Signal& signal, size_t frame)
{
    // The signal must reach from 5 frames before the given one to 1000 after it: at kBeat this
    // adds up frames 22045 to 23049. Repeats closer together than that would be counted as one.
    return std::accumulate(signal.begin() + frame - 5, signal.begin() + frame + 1000, 0.0f);
}

float Energy(std::span<const float> signal)
{
    // The sum of squares is not divided by the length, so only spans of equal length can be
    // compared.
    return std::inner_product(signal.begin(), signal.end(), signal.begin(), 0.0f);
}

TEST(Echo, RepeatsOnItsOwnSideAndBouncesInverted)
{
    // 300 ms are 0.3 * 44100 = 13230 frames. Only the first line leaves the tempo; the second
    // still answers at kBeat, so the two can be told apart.
    EffectRig rig("Echo", {{"feedback", "0.5"}, {"delay0.temposync", "off"}, {"delay0", "300"}});
    const StereoSignal heard = rig.Process(ClickOnTheLeft(2 * kSecond));
    EXPECT_EQ(heard.left[0], 1.0f);
    EXPECT_NEAR(ClickAt(heard.left, 13230), 1.0f, 0.01f);
    EXPECT_NEAR(ClickAt(heard.left, 2 * 13230), 0.5f, 0.01f);
    EXPECT_NEAR(ClickAt(heard.left, kBeat), 0.5f, 0.01f);
    // The second line repeats at half level on the side of the click, and its feedback crosses
    // over with the sign turned: 0.5 * -0.5 = -0.25 on the right, one beat later.
    EXPECT_NEAR(ClickAt(heard.right, kBeat), 0.0f, 0.01f);
    EXPECT_NEAR(ClickAt(heard.right, 2 * kBeat), -0.25f, 0.01f);
}

TEST(Echo, MixesFromDryThroughBothToWet)
{
    // Each case holds the mix, the dry gain and the wet gain. Dry is min(1, 2 * (1 - mix)) and wet
    // is min(1, 2 * mix), so 0.75 gives 0.5 dry and 1 wet, and both are full at one half.
    const std::tuple<const char*, float, float> cases[] = {
        {"0", 1, 0}, {"0.25", 1, 0.5f}, {"0.75", 0.5f, 1}, {"1", 0, 1}};
    for (const auto& [mix, dry, wet] : cases) {
        const Signal heard =
            EffectRig("Echo", {{"mix.mix", mix}, {"level1", "0"}}).Process(ClickOnTheLeft(kSecond)).left;
        EXPECT_NEAR(heard[0], dry, 1e-5f) << mix;
        EXPECT_NEAR(ClickAt(heard, kBeat), wet, 0.01f) << mix;
    }
}

TEST(Echo, LimitsASyncedTimeToTheLengthOfItsLine)
{
    EffectRig rig("Echo", {{"level1", "0"}});
    rig.Transport().SetTempo(28000);
    rig.Settle();
    // Makes sure that the synced time really exceeds the line. The repeat is then expected at 2 *
    // kSecond = 88200 frames, which is 2000 ms, and not at the longer time that the port shows.
    ASSERT_GT(rig.ValueOf("delay0"), 2000.0f);
    EXPECT_NEAR(ClickAt(rig.Process(ClickOnTheLeft(3 * kSecond)).left, 2 * kSecond), 1.0f, 0.01f);
}

/// What the heap holds, and what is mapped besides, where long lines live.
size_t HeldBytes()
{
    size_t mappedPages = 0;
    // The first field of statm is the size of the whole address space in pages. Large blocks are
    // mapped by malloc on their own and are missing from uordblks, so they show up here. Only the
    // difference of two readings is of use.
    std::ifstream("/proc/self/statm") >> mappedPages;
    return mallinfo2().uordblks + mappedPages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

TEST(Echo, HoldsLinesForTheDelaysInUseRatherThanTheLongest)
{
    // Built from a bare effect, the rig is not switched on yet, so the first reading comes before
    // the echo has its lines.
    EffectRig rig(std::make_unique<DEchoBay>("Echo"));
    const size_t before = HeldBytes();
    rig.SwitchOn();
    const size_t atTheStart = HeldBytes() - before;
    for (const char* line : {"delay0", "delay1", "delay2", "delay3"})
        rig.Set({{std::string(line) + ".temposync", "off"}, {line, "2000"}});
    EXPECT_LT(atTheStart, (HeldBytes() - before) / 3);
}

// The main thread makes room for the longer delay, and the line goes on with what it held: a click from before the
// change repeats at the new time, and the audio thread allocates nothing meanwhile.
TEST(Echo, LengthensALineWhileItPlaysAndRepeatsWhatItHeld)
{
    EffectRig rig("Echo", {{"level1", "0"}, {"delay0.temposync", "off"}, {"delay0", "300"}});
    rig.SetInput(ClickOnTheLeft(2 * kSecond));
    // The change has to come before frame 13230, while the click is still inside the line. At 512
    // frames a block these are 10240 frames.
    const size_t beforeTheChange = 20 * static_cast<size_t>(rig.BlockFrames());
    Signal heard = rig.Render(beforeTheChange).left;
    rig.Set({{"delay0", "1200"}});
    const Signal after = rig.Render(2 * kSecond - beforeTheChange).left;
    // Joined again, the frames count from the click, so the new time is found at 1.2 * 44100 =
    // 52920.
    heard.insert(heard.end(), after.begin(), after.end());
    EXPECT_NEAR(ClickAt(heard, 13230), 0.0f, 0.01f);
    EXPECT_NEAR(ClickAt(heard, 52920), 1.0f, 0.01f);
}

TEST(EchoAndReverb, RingOnForTheirTailsAfterTheInputStops)
{
    for (const auto& [kind, tail] : {std::pair{"Echo", 66150}, {"Reverb", 44100}}) {
        EffectRig rig(kind, {});
        // A second of noise fills the lines. With the ports disconnected afterwards, whatever is
        // rendered is the tail alone, and two seconds are longer than either tail. The end is only
        // exact to a block.
        rig.Process(StereoSignal::Noise(kSecond));
        for (DPort* port : rig.Effect().Imports())
            DPort::Disconnect(port);
        EXPECT_NEAR(rig.Render(2 * kSecond).Trimmed().Frames(), tail, rig.BlockFrames()) << kind;
    }
}

TEST(Reverb, IsBuiltForTheBlocksThatTheDeviceRunsSoThatNeitherThreadBuildsMoreWhileItSounds)
{
    // The graph has room for larger blocks than the device delivers, as when a song's riff plays for the first time.
    EffectRig rig(std::make_unique<DReverbBay>("Reverb"));
    rig.SetInput(StereoSignal::Noise(10000), true);
    rig.SetPumpsApp(false);
    rig.SetDeviceFrames(128);
    rig.RunBlocks(50); // A meter builds its notices as it first needs them.
    rig.PumpApp();
    rig.Effect().SetBypass(false);
    // The main thread takes one message at a time, as the window gives it the time to.
    for (int turn = 0; turn < 20 && !rig.Effect().IsAllocated(); ++turn) {
        // The limit of 20 turns ends the loop when the reverb never gets ready, and the assertion
        // below then reports it. The engine and the main thread alternate because getting ready
        // passes messages between them.
        rig.PumpEngine();
        rig.App().ProcessMessagesWhileTreeIsFree(std::chrono::steady_clock::now());
    }
    ASSERT_TRUE(rig.Effect().IsAllocated());
    EXPECT_EQ(CountAllocations([&] { rig.RunBlocks(3); }), 0u);
    // It would build under the lock that the sounding reverb's blocks wait for.
    EXPECT_EQ(rig.App().QueuedMessageCount(), 0u) << "the main thread was left a convolver to build";
}

/// The device's server changes its size under the running engine.
TEST(Reverb, SoundsOnUnchangedThroughALiveChangeOfBlockLengthAndBuildsNothingOnTheAudioThread)
{
    // 10240 frames are whole blocks at 256 as well as at 128, so the change falls on a block's
    // edge in both lengths.
    constexpr size_t kHalf = 40 * 256;
    const EffectSettings wet{{"mix", "1"}};
    const StereoSignal noise = StereoSignal::Noise(2 * kHalf);
    EffectRig steady("Reverb", wet);
    steady.SetDeviceFrames(256);
    const StereoSignal heard = steady.Process(noise);

    EffectRig changing("Reverb", wet);
    changing.SetDeviceFrames(256);
    changing.SetInput(noise);
    const StereoSignal before = changing.Render(kHalf);
    // Until the main thread has had its turn.
    changing.SetPumpsApp(false);
    changing.SetDeviceFrames(128);
    // These blocks already have the new length while the main thread has built nothing for it, so
    // the reverb must manage with what it holds.
    EXPECT_EQ(CountAllocations([&] { changing.RunBlocks(2); }), 0u);
    EXPECT_GT(CountAllocations([&] { changing.PumpApp(); }), 0u) << "the main thread built no convolver for the blocks";
    changing.SetPumpsApp(true);
    // The two blocks run above took 2 * 128 = 256 frames of the noise without being kept. What
    // follows therefore lines up with the steady sound from frame 10240 + 256 = 10496.
    const StereoSignal after = changing.Render(kHalf - 2 * 128);

    float largest = 0;
    for (size_t frame = 0; frame < kHalf; ++frame)
        largest = std::max(largest, std::abs(before.left[frame] - heard.left[frame]));
    for (size_t frame = 0; frame < after.Frames(); ++frame)
        largest = std::max(largest, std::abs(after.left[frame] - heard.left[kHalf + 2 * 128 + frame]));
    EXPECT_LT(largest, 1e-5f);
}

TEST(Reverb, ChangesItsTypeWhileItSoundsWithoutBuildingOnTheAudioThread)
{
    EffectRig rig("Reverb", {{"mix", "1"}});
    rig.SetDeviceFrames(128);
    rig.SetInput(StereoSignal::Noise(10000), true);
    rig.RunBlocks(50);
    rig.SetPumpsApp(false);
    for (const char* type : {"Dirty", "Dark", "Sweet"}) {
        // Applied outside the counted calls, since building the messages is not the audio thread's
        // work. PumpEngine then delivers the type and RunBlocks plays it, with no main-thread turn
        // between.
        ApplySettings(rig.Effect(), {{"reverbtype", type}});
        EXPECT_EQ(CountAllocations([&] { rig.PumpEngine(); }), 0u) << type;
        EXPECT_EQ(CountAllocations([&] { rig.RunBlocks(2); }), 0u) << type;
    }
}

// A reverb holds the diffuser of its own type alone. A type with another impulse waits for the main thread to build
// its diffuser, and the reverb sounds as it did until then.
TEST(Reverb, ChangesToATypeOfAnotherImpulseOnceTheMainThreadHasBuiltItsDiffuser)
{
    // One rig at a time, as each is the application.
    const auto playing = [] {
        auto rig = std::make_unique<EffectRig>("Reverb", EffectSettings{{"reverbtype", "Sweet"}, {"mix", "1"}});
        rig->SetDeviceFrames(128);
        rig->SetInput(StereoSignal::Noise(10000), true);
        rig->RunBlocks(50);
        rig->SetPumpsApp(false);
        return rig;
    };
    auto rig = playing();
    // The reference goes through the same blocks and the same main-thread turn as the run below,
    // so that any difference between the two comes from the type.
    rig->RunBlocks(1);
    const StereoSignal asItWas = rig->Render(kSecond / 4);
    rig->PumpApp();
    const StereoSignal stillAsItWas = rig->Render(kSecond / 4);

    // Without this the assignment would build the second rig while the first still lives.
    rig.reset();
    rig = playing();
    ApplySettings(rig->Effect(), {{"reverbtype", "Dirty"}});
    EXPECT_EQ(CountAllocations([&] { rig->PumpEngine(); }), 0u);
    EXPECT_EQ(CountAllocations([&] { rig->RunBlocks(1); }), 0u);
    EXPECT_TRUE(rig->Render(kSecond / 4) == asItWas) << "the type changed before its diffuser was there";
    EXPECT_GT(CountAllocations([&] { rig->PumpApp(); }), 0u) << "the diffuser was there before the change";
    EXPECT_GT(LargestDifference(rig->Render(kSecond / 4).left, stillAsItWas.left), 0.01f);
}

TEST(Reverb, AddsNothingForNoneForNoMixOrForSidesThatCancel)
{
    StereoSignal noise = StereoSignal::Noise(8192);
    EXPECT_EQ(EffectRig("Reverb", {{"reverbtype", "None"}}).Process(noise), noise);
    EXPECT_EQ(EffectRig("Reverb", {{"mix", "0"}}).Process(noise), noise);

    std::ranges::transform(noise.left, noise.right.begin(), std::negate());
    // With the sides cancelling, the reverb adds nothing and the dry gain at the default mix,
    // 0.7746, is left. The last frame is used because by then even the longest pre-delay has
    // passed.
    EXPECT_NEAR(EffectRig("Reverb", {}).Process(noise).left.back(), 0.7746f * noise.left.back(), 1e-4f);
}

TEST(Reverb, BeginsAfterThePreDelayOfItsType)
{
    constexpr size_t kShortestLine = 1451;
    for (const auto& [type, preDelay] :
         {std::pair{"Sweet", 1764u}, {"Shiny", 882u}, {"Dirty", 1764u}, {"Dark", 882u}, {"Whip", 5292u}}) {
        // A full mix removes the dry click, which would otherwise break the silence checked below.
        // For Sweet the sound begins at 1764 + 1451 = 3215.
        const Signal heard =
            EffectRig("Reverb", {{"reverbtype", type}, {"mix", "1"}}).Process(ClickOnTheLeft(kBeat)).left;
        EXPECT_LT(Peak(std::span(heard).first(preDelay + kShortestLine - 1)), 1e-7f) << type;
        EXPECT_GT(Peak(std::span(heard).subspan(preDelay + kShortestLine, 300)), 1e-5f) << type;
    }
}

TEST(Reverb, LosesSixtyDecibelsInItsSizeAndTheTrebleSoonerWhenDamped)
{
    const auto lossDbPerSecond = [](const EffectSettings& settings, double hertz) {
        EffectRig rig("Reverb", settings);
        StereoSignal burst = StereoSignal::Sine(2205, hertz);
        // The half-sine fade keeps the burst's energy close to its frequency. The right side is
        // scaled and then copied to the left, which relies on both being equal.
        for (size_t frame = 0; frame < burst.Frames(); ++frame)
            burst.left[frame] = burst.right[frame] *= static_cast<float>(std::sin(std::numbers::pi * frame / 2205));
        rig.SetInput(burst);
        const StereoSignal heard = rig.Render(2 * kSecond);
        // The spans lie half a second apart, so the 10 * log10 of an energy ratio is doubled to
        // give the loss per second. At size 4, 60 dB in 4 s are 7.5 dB per half second, or 15 a
        // second.
        return 20 * std::log10(Energy(heard.Slice(kBeat, kBeat).left) / Energy(heard.Slice(kSecond, kBeat).left));
    };
    EXPECT_NEAR(lossDbPerSecond({{"size", "4"}, {"damping", "0"}}, 300), 15.0f, 3.0f);
    EXPECT_NEAR(lossDbPerSecond({{"size", "1"}, {"damping", "0"}}, 300), 60.0f, 5.0f);
    EXPECT_GT(lossDbPerSecond({{"size", "4"}, {"damping", "1"}}, 1000), 50.0f);
}

TEST(ReverbImpulses, SmearTimeButLeaveTheSpectrumFlat)
{
    const std::tuple<ReverbImpulse, size_t, float, float, float, size_t> cases[] = {
        {ReverbImpulse::Gathered, 176, 0.182969f, 0.9955f, 0.886f, 199},
        {ReverbImpulse::Spread, 55, 0.068077f, 0.9786f, 0.967f, 246}};
    for (const auto& [which, peakFrame, peak, energy, sum, middle] : cases) {
        const Signal impulse = ToSignal(GetReverbImpulse(which));
        ASSERT_EQ(impulse.size(), 511u);
        EXPECT_EQ(impulse[peakFrame], peak);
        EXPECT_EQ(Peak(impulse), peak);
        EXPECT_NEAR(Energy(impulse), energy, 1e-3f);
        // Half of the energy has to arrive by the middle frame, which shows how far the impulse
        // spreads it out in time.
        EXPECT_NEAR(Energy(std::span(impulse).first(middle)), energy / 2, 0.01f);
        EXPECT_NEAR(std::accumulate(impulse.begin(), impulse.end(), 0.0f), sum, 0.005f);

        std::vector<double> gains;
        for (int bin = 0; bin < 1000; ++bin) {
            std::complex<double> response;
            // The bins run from 0 to just below half the sample rate; bin 500 is 11025 Hz. At bin
            // 0 the response is the plain sum checked above.
            for (size_t frame = 0; frame < impulse.size(); ++frame)
                response += double{impulse[frame]} * std::polar(1.0, std::numbers::pi * bin * frame / 1000);
            gains.push_back(std::abs(response));
        }
        // Once sorted, the entries at 50, 500 and 950 are the 5th percentile, the median and the
        // 95th, so a few narrow dips or peaks are allowed.
        std::ranges::sort(gains);
        EXPECT_GT(gains[50], 0.88);
        EXPECT_NEAR(gains[500], 1.0, 0.02);
        EXPECT_LT(gains[950], 1.11);
    }
}

} // namespace
} // namespace marrowfen::test
