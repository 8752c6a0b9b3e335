#pragma once

#include "foundation/DLooper.h"
#include "riffs/recorder/LayerFiles.h"

#include <mutex>
#include <vector>

namespace marrowfen {

/// Reads a layer file on a thread of its own, and measures the level of each block of it. The owner calls Run, and may
/// collect the levels while they come; IsFinished tells when there are no more.
class DAudioFileAnalysisLooper : public DLooper {
public:
    /// What a block of silence measures.
    static constexpr float kSilenceDecibels = -144.0f;

    struct Entry {
        /// The start frame, plus the place of the block's first frame in the file.
        int64_t position;
        /// The RMS of the sum of both sides, in decibels. Always finite.
        float level;
    };

    /// A file that is missing or holds no layer gives no entries. Throws if a raw file is there but cannot be opened.
    DAudioFileAnalysisLooper(const std::string& path, int blockFrames, int64_t startFrame);
    ~DAudioFileAnalysisLooper() override;

    /// Appends the entries that the list does not have yet. Any thread.
    void CollectEntries(std::vector<Entry>& entries) const;

protected:
    void RunLoop() override;

private:
    const int mBlockFrames;
    const int64_t mStartFrame;
    LayerFormat mFormat;
    std::unique_ptr<DStream> mStream;

    mutable std::mutex mEntriesLock;
    std::vector<Entry> mEntries;
};

} // namespace marrowfen
