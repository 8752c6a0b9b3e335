/*
 * Measures a layer file block by block on a background thread. The constructor opens the stream,
 * RunLoop takes it over and appends one entry for each block, and CollectEntries copies new
 * entries out under the lock that the two share. Without a stream the loop ends at once and there
 * are no entries.
 */
#include "screens/riff/DAudioFileAnalysisLooper.h"

#include "audiofiles/DWavPackStream.h"
#include "foundation/files/DFileStream.h"
#include "foundation/files/DPath.h"
#include "foundation/files/PathNames.h"

#include <algorithm>
#include <cmath>

namespace marrowfen {

namespace {

constexpr int32_t kBackgroundWeight = 1;

std::unique_ptr<DStream> OpenFrames(const std::string& path)
{
    if (ExtensionOf(path) == "wv")
        return DWavPackStream::Open(path, StreamMode::Read, 0, true);
    return DFileStream::Open(path, StreamMode::Read);
}

float LevelOfSum(const float* left, const float* right, int frames)
{
    double squares = 0;
    for (int i = 0; i < frames; ++i) {
        const double sum = static_cast<double>(left[i]) + right[i];
        squares += sum * sum;
    }
    // The factor is 10 because the values are already squared. Two sides at a constant 0.5 sum to
    // 1 and give 0 dB; two at 1 give about 6. All zeros give minus infinity, which becomes the
    // silence level.
    const auto level = static_cast<float>(10 * std::log10(squares / frames));
    constexpr float silence = DAudioFileAnalysisLooper::kSilenceDecibels;
    return std::isfinite(level) ? std::max(level, silence) : silence;
}

} // namespace

DAudioFileAnalysisLooper::DAudioFileAnalysisLooper(const std::string& path, int blockFrames, int64_t startFrame)
    : DLooper("FileAnalysisLooper"), mBlockFrames(blockFrames), mStartFrame(startFrame)
{
    SetTaskWeight(kBackgroundWeight);
    const std::optional<LayerFormat> format = LayerFormat::OfFile(path);
    if (!format || !DPath::Exists(path))
        return;
    mFormat = *format;
    mStream = OpenFrames(path);
}

DAudioFileAnalysisLooper::~DAudioFileAnalysisLooper()
{
    // Joins here, while the members that RunLoop uses still exist.
    StopAndJoin();
}

void DAudioFileAnalysisLooper::CollectEntries(std::vector<Entry>& entries) const
{
    const std::lock_guard guard(mEntriesLock);
    // The size of the list is the index to go on from, so it must hold only this looper's earlier
    // entries: with 3 of 5 there, the last two are appended.
    if (entries.size() < mEntries.size())
        entries.insert(entries.end(), mEntries.begin() + std::ssize(entries), mEntries.end());
}

void DAudioFileAnalysisLooper::RunLoop()
{
    // Closed on return: a file that is open cannot be deleted with its layer.
    const std::unique_ptr<DStream> stream = std::move(mStream);
    std::vector<float> stored(2 * mBlockFrames), left(mBlockFrames), right(mBlockFrames);
    for (int64_t position = mStartFrame; stream && ShouldRun();) {
        const int64_t bytes = stream->Read(stored.data(), mBlockFrames * mFormat.FrameSize());
        // Drops an incomplete frame. A short last block is measured over the frames it has, and an
        // empty read ends the loop.
        const auto frames = static_cast<int>(bytes / mFormat.FrameSize());
        if (frames <= 0)
            return;
        mFormat.Decode(stored.data(), frames, left.data(), right.data());
        const Entry entry{position, LevelOfSum(left.data(), right.data(), frames)};
        position += frames;
        const std::lock_guard guard(mEntriesLock);
        mEntries.push_back(entry);
    }
}

} // namespace marrowfen
