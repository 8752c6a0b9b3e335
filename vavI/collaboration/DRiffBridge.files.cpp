#include "collaboration/DRiffBridge.h"

#include "audiofiles/DWavPackStream.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"
#include "riffs/recorder/LayerFiles.h"

namespace marrowfen {

namespace {

constexpr int kUploadKilobitsPerSecond = 100;
constexpr int kChunkFrames = 16 * 1024;

/// Writes a WavPack file beside a raw layer file, under the same base name.
void PackLayerFile(const std::string& path)
{
    constexpr LayerFormat kPacked{};
    const LayerFormat format = LayerFormat::OfFile(path).value();
    const auto source = OpenLayerFrames(path);
    const std::string packedPath = FolderOf(path) + BaseNameOf(path) + ".wv";
    const auto packed = DWavPackStream::Open(packedPath, StreamMode::Write, kUploadKilobitsPerSecond, true);

    std::vector<float> stored(2 * kChunkFrames), left(kChunkFrames), right(kChunkFrames);
    while (const int frames = source->Read(stored.data(), kChunkFrames * format.FrameSize()) / format.FrameSize()) {
        format.Decode(stored.data(), frames, left.data(), right.data());
        kPacked.Encode(left.data(), right.data(), frames, stored.data());
        if (!packed || packed->Write(stored.data(), frames * kPacked.FrameSize()) == 0)
            throw DException("Could not create the file = " + packedPath);
    }
}

} // namespace

void DRiffBridge::PrepareForNetwork(const std::string& folder)
{
    std::vector<std::string> paths;
    for (const char* pattern : {"*.psi", "*.paf", "*.psf"})
        ListFilesRecursive(WithTrailingSlash(folder) + pattern, paths);

    for (size_t index = 0; index < paths.size(); ++index) {
        PackLayerFile(paths[index]);
        const float percent = 100.0f * (index + 1) / paths.size();
        NotifyObservers(MakeMessage(kMsgValueChanged, {{Path(), kSyncProgressed}, {kKeyBatchPercent, percent}}));
    }
}

} // namespace marrowfen
