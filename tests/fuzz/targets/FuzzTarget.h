#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace marrowfen::fuzz {

using Inputs = std::vector<std::string>;

/// One way in for bytes that we did not write ourselves. The fuzzer and the ordinary tests run the same ones.
struct FuzzTarget {
    const char* name;
    /// Whether the program took the input as sound. Any exception that leaves it is a finding.
    bool (*run)(std::string_view input);
    /// Sound inputs to start from, made by our own writers where we have one.
    Inputs (*seeds)();
    /// Where the input is meta text: an entry for every key that means something.
    std::string (*vocabulary)() = nullptr;
};

extern const FuzzTarget kMetaText, kTableText, kSongFile, kSongValues, kDrumSession, kLoopFile, kLayerFile,
    kDeviceReply, kNetworkFrames, kDrawnTitle;

inline constexpr const FuzzTarget* kTargets[] = {&kSongValues,  &kDrumSession,   &kLoopFile, &kLayerFile, &kSongFile,
                                                 &kDeviceReply, &kNetworkFrames, &kMetaText, &kTableText, &kDrawnTitle};

/// Ends the process, as a sanitizer's report does, so that no handler in the program can swallow the finding.
void Require(bool holds, const char* promise);

/// One sample that is no number stays in every filter and echo that it reaches, and silences the song.
void RequireFinite(std::span<const float> samples);

/// An empty folder, with a trailing slash, that is gone again after the input.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();

    const std::string& Path() const { return mPath; }
    /// Gives the file's path.
    std::string Write(const std::string& name, std::string_view bytes) const;
    /// Every file must lie below this subfolder.
    void RequireAllInside(const std::string& subfolder) const;

private:
    const std::string mPath;
};

} // namespace marrowfen::fuzz
