#include "collaboration/DRiffBridge.h"

#include "audiofiles/DWavPackStream.h"
#include "foundation/WaitForQueuedMessages.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"
#include "riffs/DRiffBay.h"
#include "riffs/recorder/DRiffRecorderBay.h"
#include "riffs/recorder/LayerFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <utility>

namespace marrowfen {

namespace {

constexpr char kPackedExtension[] = ".wv";
constexpr int kUploadKilobitsPerSecond = 100;
constexpr int kChunkFrames = 16 * 1024;
/// The song's files that its server has, one path a line, relative to the song's folder. Unlike the bridge's memory it
/// outlives a run that ends abruptly, and it lasts as long as the folder does.
constexpr char kServerFileList[] = "serverfiles.txt";

std::string PackedPathOf(const std::string& path)
{
    return FolderOf(path) + BaseNameOf(path) + kPackedExtension;
}

/// Writes a WavPack file beside a raw layer file, under the same base name, and gives its path.
std::string PackLayerFile(const std::string& path)
{
    constexpr LayerFormat kPacked{};
    const LayerFormat format = LayerFormat::OfFile(path).value();
    const auto source = OpenLayerFrames(path);
    const std::string packedPath = PackedPathOf(path);
    const auto packed = DWavPackStream::Open(packedPath, StreamMode::Write, kUploadKilobitsPerSecond, true);

    std::vector<float> stored(2 * kChunkFrames), left(kChunkFrames), right(kChunkFrames);
    while (const int frames = source->Read(stored.data(), kChunkFrames * format.FrameSize()) / format.FrameSize()) {
        format.Decode(stored.data(), frames, left.data(), right.data());
        kPacked.Encode(left.data(), right.data(), frames, stored.data());
        if (!packed || packed->Write(stored.data(), frames * kPacked.FrameSize()) == 0)
            throw DException("Could not create the file = " + packedPath);
    }
    return packedPath;
}

std::string Normalised(const std::string& path)
{
    return std::filesystem::path(path).lexically_normal();
}

/// A take that was recorded here went to the server packed, beside its raw file.
bool IsAmong(const std::set<std::string>& files, const std::string& layerFile)
{
    return files.contains(layerFile) || files.contains(PackedPathOf(layerFile));
}

} // namespace

void DRiffBridge::PrepareForNetwork(const std::string& folder)
{
    std::vector<std::string> paths;
    for (const char* pattern : {"*.psi", "*.paf", "*.psf"})
        ListFilesRecursive(WithTrailingSlash(folder) + pattern, paths);

    for (size_t index = 0; index < paths.size(); ++index) {
        PackLayerFile(paths[index]);
        AnnounceProgress(100.0f * (index + 1) / paths.size());
    }
}

/// Gives the file's name on the wire; an empty one when its layer has been deleted meanwhile.
std::string DRiffBridge::Upload(const std::string& layerFile)
{
    // The end of a take may still be on its way to the disk.
    if (mFileLoop)
        WaitForQueuedMessages(*mFileLoop);
    const DOpenFile kept(layerFile);
    if (!DPath::IsFile(layerFile))
        return {};

    const std::string path = layerFile.ends_with(kPackedExtension) ? layerFile : PackLayerFile(layerFile);
    if (mSharedFiles.insert(path).second) {
        PostFile(path, MakeMessage());
        mUploads.try_emplace(path, path);
    }
    return path.substr(RootPath().size());
}

void DRiffBridge::FileUploaded(const std::string& path)
{
    mUploads.erase(path);
    NoteOnServer(path);
    EndImportOnceUploaded();
}

bool DRiffBridge::IsOnServer(const std::string& layerFile) const
{
    const std::string path = mSharedFiles.contains(layerFile) ? layerFile : PackedPathOf(layerFile);
    return mSharedFiles.contains(path) && !mUploads.contains(path);
}

void DRiffBridge::NoteOnServer(const std::string& path)
{
    std::ofstream(RootPath() + kServerFileList, std::ios::app) << path.substr(RootPath().size()) << '\n';
}

bool DRiffBridge::HasUnsentFiles(const std::string& songFolder, const std::vector<std::string>& layerFiles)
{
    std::set<std::string> onServer;
    std::ifstream list(songFolder + kServerFileList);
    for (std::string line; std::getline(list, line);)
        onServer.insert(Normalised(songFolder + line));
    return std::ranges::any_of(layerFiles, [&](const std::string& file) {
        return DPath::IsFile(file) && !IsAmong(onServer, Normalised(file));
    });
}

// The song itself is asked, since a take that ended after the connection did was never queued.
bool DRiffBridge::HasUnsentTakes()
{
    const auto found = std::make_shared<std::atomic<bool>>(false);
    const auto lookIn = [this, found](DRiffBay& riff) {
        std::vector<unsigned> layers;
        riff.GetRecorder()->GetActiveLayers(layers);
        for (const unsigned number : layers) {
            const std::string file = riff.GetRecorder()->GetLayerSlot(number)->Owner().FilePath();
            if (!file.empty() && !IsOnServer(file))
                *found = true;
        }
    };
    Post([this, lookIn] {
        for (const std::string& name : mSong.Names())
            mSong.Visit(name, lookIn);
    });
    WaitForQueuedMessages(*this);
    return *found;
}

void DRiffBridge::FinishImport()
{
    // Behind the notices of the import's riffs, which start the uploads.
    Post([this] {
        mImportIsComplete = true;
        EndImportOnceUploaded();
    });
}

void DRiffBridge::EndImportOnceUploaded()
{
    if (mUploads.empty() && std::exchange(mImportIsComplete, false) && mImporting.exchange(false))
        ReleaseWindow("DRiffBridge::FileUploaded");
}

} // namespace marrowfen
