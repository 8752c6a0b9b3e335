#pragma once

#include "foundation/files/DAudioFile.h"

#include <memory>
#include <optional>
#include <string>

namespace marrowfen {

class DFileStream;
class DReplacementFile;
class DRiffBay;
struct DAudioGraph;

/// One off-line render of the song into a file, and all that it changes in the studio while it runs.
///
/// Choose a writer, then Start. The application gets kMsgMixdownFinished or kMsgMixdownCancelled, and after the first
/// calls Complete. However a render ends, the studio is as it was once the object has gone, except that audio is
/// stopped. One thread at a time, and never the engine's.
class DRender {
public:
    enum class Placement {
        /// The file takes its place when it is complete: a failed render leaves the old one whole.
        WhenComplete,
        /// It grows at its path, where others can read it meanwhile. Whoever asks for this also deletes it.
        InPlace
    };

    /// Throws DException when the file cannot be made.
    DRender(DAudioGraph& graph, const std::string& path, Placement placement = Placement::WhenComplete);
    DRender(const DRender&) = delete;
    DRender& operator=(const DRender&) = delete;
    ~DRender();

    static constexpr int kChannels = 2;

    /// The arguments are those of the writer's constructor that follow the stream and the sample rate.
    template <class Writer, class... Arguments>
    Writer& WriteAs(Arguments... arguments)
    {
        auto writer = std::make_unique<Writer>(Stream(), SampleRate(), arguments...);
        Writer& result = *writer;
        mFile = std::move(writer);
        return result;
    }
    float SampleRate() const;

    /// The most frames to write; without this, the song's length and its tail.
    void LimitTo(int64_t frames) { mFrameLimit = frames; }
    /// In place of the song, one pass of the riff's drummer and metronome.
    void PlayDrumsOf(DRiffBay& riff);
    /// Leaves out the master gain, the limiter and the tail, for a mix that will pass through them again.
    void SkipMastering() { mSkipsMastering = true; }

    /// Stops audio and renders on the file driver's thread.
    void Start();
    /// Restores the studio and finishes the file. Throws DException.
    void Complete();

private:
    struct Mastering {
        float gain;
        int64_t tailLength;
    };

    DStream* Stream() const;
    void DivertOutput();
    void BypassMastering();
    void IsolateDrums(bool on);
    void RestoreStudio();
    /// Where the musician was: playing the song makes each of its riffs current in turn.
    struct Place {
        DRiffBay* currentRiff;
        int64_t songPosition;
    };

    DAudioGraph& mGraph;
    const std::string mPath;
    std::unique_ptr<DReplacementFile> mReplacement;
    std::unique_ptr<DFileStream> mStream;
    std::unique_ptr<DAudioFile> mFile;

    int64_t mFrameLimit = 0;
    DRiffBay* mDrumsRiff = nullptr;
    bool mSkipsMastering = false;

    bool mStarted = false;
    std::optional<Mastering> mSavedMastering;
    Place mSavedPlace{};
};

} // namespace marrowfen
