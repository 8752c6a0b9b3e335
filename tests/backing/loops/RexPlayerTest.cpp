/*
 * Drives single loop players without an engine and checks when their slices start, how loud they
 * are and how long they last. The fixture writes a one-beat loop, makes a player for it and
 * renders blocks at 120 beats a minute. Loads run at once when no looper is given, or wait on a
 * looper that the test steps by hand. Players of one path share what was decoded, so rewriting the
 * file shows whether a player used the old decoding or read the file again.
 */
#include "backing/DMultiRexPlayer.h"
#include "dsp/TBuffer.h"
#include "foundation/DException.h"
#include "foundation/DLooper.h"
#include "foundation/DebugLog.h"
#include "support/TestEnvironment.h"
#include "support/backing/WaveBytes.h"
#include "support/dsp/Signals.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

constexpr int kBeat = 15360;
constexpr int kBeatFrames = 22050;

class RexPlayer : public testing::Test {
protected:
    /// One beat at half of full scale, in equal slices.
    void WriteLoop(int slices, int sliceFrames, int16_t level = 16384)
    {
        std::vector<CuePoint> cues;
        for (int slice = 0; slice < slices; ++slice)
            cues.push_back({slice * sliceFrames});
        const std::vector<int16_t> samples(slices * sliceFrames, level);
        WriteFile(path, WaveFile(FormatChunk(1) + DataChunk(samples) + CueChunk(cues) + AcidChunk(1)));
    }

    // With ticks at 0, Create has to read the file itself and throws if it can't. Given a length,
    // the file is first read by the load, which logs a failure and leaves the player silent.
    std::unique_ptr<DMultiRexPlayer> Loaded(int32_t ticks = 0)
    {
        auto player = DMultiRexPlayer::Create(path, ticks);
        player->RequestLoad(nullptr);
        return player;
    }

    /// One block at 120 beats a minute.
    static Signal Render(DMultiRexPlayer& player, uint32_t ticks = kBeat)
    {
        // The product is taken in 32 bits, so ticks must stay below about twelve and a half beats.
        TDSP::TBuffer left(ticks * kBeatFrames / kBeat, 44100), right(left.GetSize(), 44100);
        // Both gains are 2, so the usual sample of 16384, half of full scale, is heard as 1.
        player.Render(left, right, ticks, 2, 2);
        EXPECT_EQ(ToSignal(left), ToSignal(right));
        return ToSignal(left);
    }

    // Relies on the fade: a slice's own first frame is 0, so the last zero before sound is the
    // frame where the slice starts. A slice that begins while another sounds is not found.
    static std::vector<int> Starts(const Signal& heard)
    {
        std::vector<int> starts;
        for (size_t frame = 0; frame + 1 < heard.size(); ++frame)
            if (heard[frame] == 0 && heard[frame + 1] != 0)
                starts.push_back(static_cast<int>(frame));
        return starts;
    }

    static float Level(DMultiRexPlayer& player)
    {
        player.Start(0);
        return Peak(Render(player));
    }

    const std::string path = MakeScratchFolder() + "/beat.rx2";
};

TEST_F(RexPlayer, SlicesAreFadedAtBothEnds)
{
    // Five frames fade over two steps of a half, eighteen over eight steps of an eighth. The fade
    // in begins at 0, while the fade out ends one step above it; a single frame is silent.
    const std::vector<Signal> shapes = {{0},
                                        {0, 0.5f, 1, 1, 0.5f},
                                        {0, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1, 1, 1, 0.875f, 0.75f,
                                         0.625f, 0.5f, 0.375f, 0.25f, 0.125f}};
    for (const Signal& shape : shapes) {
        WriteLoop(1, static_cast<int>(shape.size()));
        const auto player = Loaded();
        player->Start(0);
        Signal heard = Render(*player);
        heard.resize(shape.size());
        EXPECT_THAT(heard, testing::Pointwise(testing::FloatNear(1e-4f), shape));
    }
}

TEST_F(RexPlayer, StartsRangesAndDelaysFollowTheLoopAroundItsEnd)
{
    WriteLoop(2, 100);
    const auto player = Loaded();
    // Five whole turns drop out and leave a tenth of a beat. The next slice is at half a beat, 0.4
    // beats or 8820 frames later, and the others follow every 11025.
    player->Start(5 * kBeat + kBeat / 10);
    EXPECT_THAT(Starts(Render(*player, 2 * kBeat)), ElementsAre(8820, 19845, 30870, 41895));

    player->Start(0);
    player->SetStartDelay(kBeat + kBeat / 2);
    EXPECT_THAT(Starts(Render(*player)), ElementsAre());
    // One of the one and a half beats of delay passed in the silent block, so the first slice
    // comes half a beat into this one.
    EXPECT_THAT(Starts(Render(*player, 2 * kBeat)), ElementsAre(11025, 22050, 33075));

    player->StartRange(kBeat / 2, kBeat + kBeat / 2);
    // The end of the range is exclusive: the slice at one and a half beats is not played, and the
    // player stops by itself.
    EXPECT_THAT(Starts(Render(*player, 2 * kBeat)), ElementsAre(0, 11025));
    EXPECT_TRUE(player->IsStopped());
}

TEST_F(RexPlayer, ASoundingSliceOutlastsAStopAndAnUnloadButNotAFlush)
{
    // The slice is three beats long, so after the first one-beat block it still has two to sound.
    WriteLoop(1, 3 * kBeatFrames);
    const auto player = Loaded();
    EXPECT_EQ(Level(*player), 1);
    player->Stop();
    player->RequestUnload(nullptr);
    EXPECT_EQ(Peak(Render(*player)), 1);
    player->StopAndFlush();
    EXPECT_EQ(Peak(Render(*player)), 0);
}

TEST_F(RexPlayer, PlayersOfAPathShareOneDecodingUntilTheLastLetsGo)
{
    WriteLoop(1, 100);
    auto first = Loaded();
    WriteLoop(1, 100, 8192);
    const auto second = Loaded();
    // A repeated load doesn't count twice, as the single unload below silences the player.
    second->RequestLoad(nullptr);
    first->RequestUnload(nullptr);
    DMultiRexPlayer::Release(std::move(first));
    // The file already holds the quieter loop, but the second player got the decoding that the
    // first had made.
    EXPECT_EQ(Level(*second), 1);

    second->RequestUnload(nullptr);
    EXPECT_EQ(Level(*second), 0);
    second->RequestLoad(nullptr);
    // With the last user gone the decoding was dropped, so this load reads the rewritten file:
    // 8192 / 32768 * 2 is 0.5.
    EXPECT_EQ(Level(*second), 0.5f);

    second->Dispose();
    // Once the player is disposed, an unload no longer takes its sound away.
    second->RequestUnload(nullptr);
    EXPECT_EQ(Level(*second), 0.5f);
}

// A load that is still queued when the last player of its file goes decodes nothing, and the next player of the path
// starts afresh.
TEST_F(RexPlayer, AQueuedLoadOfAFileThatIsGoneDoesNothingAndADroppedOneLeavesNoMark)
{
    WriteLoop(1, 100);
    DLooper loader("loader");
    loader.SetDrivenExternally(true);
    // The player is a temporary and is gone at the end of this line, while its load still waits in
    // the looper.
    DMultiRexPlayer::Create(path, kBeat)->RequestLoad(&loader);
    loader.ProcessMessages();

    const auto player = DMultiRexPlayer::Create(path, kBeat);
    EXPECT_FALSE(player->IsLoading());
    player->RequestLoad(&loader);
    EXPECT_TRUE(player->IsLoading());
    EXPECT_EQ(Level(*player), 0);
    loader.ProcessMessages();
    EXPECT_FALSE(player->IsLoading());
    EXPECT_EQ(Level(*player), 1);

    // The loop is unloaded first, or there would be nothing left to load and no message to drop.
    player->RequestUnload(nullptr);
    player->RequestLoad(&loader);
    loader.ClearMessages();
    EXPECT_FALSE(player->IsLoading());
}

TEST_F(RexPlayer, ABadFileThrowsWhenItIsOpenedAndIsLoggedWhenItIsLoaded)
{
    const std::string log = MakeScratchFolder() + "/log";
    DebugLogOpen(log);
    // Nothing has been written to the path yet, so this is the absent file; the damaged one
    // follows.
    EXPECT_THROW(DMultiRexPlayer::Create(path, 0), DException);
    EXPECT_EQ(Level(*Loaded(kBeat)), 0);
    WriteFile(path, "not a loop");
    EXPECT_THAT([&] { DMultiRexPlayer::Create(path, 0); }, testing::ThrowsMessage<DException>("REXError: FileCorrupt"));
    EXPECT_EQ(Level(*Loaded(kBeat)), 0);
    DebugLogClose();
    EXPECT_THAT(ReadFile(log), HasSubstr("StreamFromPath failed: " + path));
    EXPECT_THAT(ReadFile(log), HasSubstr("REXError: FileCorrupt\n"));
}

} // namespace
} // namespace marrowfen::test
