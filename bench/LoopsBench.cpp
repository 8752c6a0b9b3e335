// What the busiest part of the Demo session costs to load and to play.

#include "Bench.h"
#include "backing/DMultiRexPlayer.h"
#include "dsp/TBuffer.h"
#include "engine/DEngineSettings.h"
#include "foundation/files/AppFolders.h"

using namespace marrowfen;

namespace {

constexpr unsigned kBlockFrames = 256;
constexpr int kBlocks = 10000;

std::unique_ptr<DMultiRexPlayer> Load(const std::string& loop)
{
    auto player = DMultiRexPlayer::Create(GetResourcesFolder() + "drummers/Demo.mrd?" + loop + ".wav", 0);
    player->RequestLoad(nullptr);
    return player;
}

} // namespace

int main()
{
    // Each player is a temporary that dies at its semicolon, so all five runs create and load both
    // afresh. The figure is the median for the pair, not for one loop.
    const double loadSeconds = bench::MedianSecondsFor(5, [] {
        Load("Straight Rock groove 85");
        Load("Straight Rock fill 85");
    });
    bench::Report("drum_part_load_ms", loadSeconds * 1e3);

    const auto player = Load("Straight Rock groove 85");
    const auto left = TDSP::TBuffer::Create(kBlockFrames, kEngineSampleRate);
    const auto right = TDSP::TBuffer::Create(kBlockFrames, kEngineSampleRate);
    // The cast drops any fraction of a tick, and each block is rendered with this same whole
    // number.
    const auto ticks =
        static_cast<uint32_t>(DPPQConverter(kDefaultTempo, kEngineSampleRate).SamplesToTicks(kBlockFrames));
    player->Start(0);
    // The player is not restarted between the five runs, so it plays 50,000 blocks in one go. A
    // median run of 0.5 s would be reported as 50 µs a block.
    const double playSeconds = bench::MedianSecondsFor(5, [&] {
        for (int block = 0; block < kBlocks; ++block)
            player->Render(*left, *right, ticks, 1, 1);
    });
    bench::Report("drum_groove_block_us", playSeconds / kBlocks * 1e6);
}
