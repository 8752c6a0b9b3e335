// Writing the layers as WAV files that line up with the loop.

#include "riffs/recorder/DRiffRecorderBay.h"
#include "audiofiles/DAcidizedWaveFile.h"
#include "engine/transport/DTransportNode.h"
#include "foundation/DException.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/DBufferedFileStream.h"
#include "foundation/files/DFileStream.h"
#include "foundation/files/PathNames.h"
#include "riffs/layers/DLayerHost.h"
#include "riffs/layers/DRiffLayerBay.h"

#include <algorithm>
#include <set>

namespace marrowfen {

namespace {

// Turns each stereo layer into a two-channel WAV file whose first frame is the first frame of the
// loop, so that the files line up when laid side by side. ExportLayers lists the layers under the
// slot lock, then works from that list without the lock: it names each layer, saves its effect
// preset and passes it to WriteLayer. WriteLayer puts silence before the take up to its start
// offset, copies the take's file and, for a loop, fills up with silence to the loop's end.
constexpr int kChannels = 2;
constexpr int64_t kPieceFrames = 8192;
constexpr int64_t kTempoUnitsPerBeat = 1000;

/// A layer as it was when the export began; its slot may change meanwhile.
struct ExportedLayer {
    int number;
    std::string takeName;
    DLayerStreamPtr stream;
    LayerFormat format;
    int64_t startOffset;
};

std::vector<ExportedLayer> ListLayers(const DRiffRecorderBay& recorder, DLock& slotLock)
{
    // Held only while the list is copied; the disk work that follows would otherwise keep other
    // threads from the slots.
    const DScopedLock lock(slotLock);
    std::vector<ExportedLayer> layers;
    for (int number = 0; number < recorder.GetSlotCount(); ++number) {
        const DLayerSlot& slot = *recorder.GetLayerSlot(number);
        // The running take is still growing, and the copying below counts on two channels.
        if (number != recorder.GetRecordingSlot() && slot.stream && slot.length > 0 && slot.format.isStereo)
            layers.push_back({number, slot.name, slot.stream, slot.format, slot.startOffset});
    }
    return layers;
}

/// "take003" if it was never renamed, else "Guitar_003".
std::string LayerName(const std::string& title, const std::string& takeName)
{
    return takeName.empty() || takeName == title ? title : title + '_' + ReplaceAll(takeName, "take", "");
}

/// "riff3" if it was never renamed, else "Verse3".
std::string RiffName(const std::string& title, const std::string& nodeName)
{
    return title == nodeName ? title : title + ReplaceAll(nodeName, "riff", "");
}

/// Exports often go to drives that do not tell "Bass" from "bass".
std::string ClaimFileName(const std::string& wanted, std::set<std::string>& taken)
{
    const std::string stem = ToPathComponent(wanted);
    std::string name = stem;
    // A refused insert means that the name is taken. With "bass" claimed, "Bass" is refused and
    // becomes "Bass_2", which is claimed as "bass_2".
    for (int copy = 2; !taken.insert(ToLower(name)).second; ++copy)
        name = stem + '_' + LongToString(copy);
    return name;
}

// The writer gets a plain pointer to the target, which must outlive it. WriteLayer declares the
// target first, so it is destroyed last.
std::unique_ptr<DWaveFile> MakeWriter(DStream& target, int sampleWidth, const DTransportNode& transport, bool isLoop)
{
    if (!isLoop)
        return std::make_unique<DWaveFile>(&target, kEngineSampleRate, sampleWidth, kChannels);
    const LoopTags tags{.tempo = static_cast<float>(transport.GetTempo() / kTempoUnitsPerBeat),
                        .beats = static_cast<int32_t>(transport.LengthInBeats())};
    return std::make_unique<DAcidizedWaveFile>(&target, kEngineSampleRate, sampleWidth, kChannels, tags);
}

void WriteSilence(DWaveFile& wave, int64_t frames, int sampleWidth)
{
    const std::vector<char> zeros(kPieceFrames * kChannels * sampleWidth);
    // 20000 frames go out as 8192, 8192 and 3616. Zero or fewer write nothing, which WriteLayer
    // counts on when a take runs past the loop's end.
    for (; frames > 0; frames -= kPieceFrames)
        wave.WriteBytes(zeros.data(), std::min(frames, kPieceFrames) * kChannels * sampleWidth);
}

/// Copies up to the real end of the source, whatever length it claims, and gives the frames copied.
int64_t CopyFrames(DStream& source, LayerFormat format, DWaveFile& wave, int sampleWidth)
{
    const int frameSize = format.FrameSize();
    std::vector<float> piece(kPieceFrames * kChannels);
    int64_t copied = 0;
    // The division drops a last frame that was cut short, and a read of less than one frame ends
    // the copying.
    for (int64_t frames; (frames = source.Read(piece.data(), kPieceFrames * frameSize) / frameSize) > 0;) {
        // The widths differ only for a float layer that is exported as 16-bit, whose samples have
        // to be converted.
        if (frameSize == kChannels * sampleWidth)
            wave.WriteBytes(piece.data(), frames * frameSize);
        else
            wave.WriteInterleaved(piece.data(), static_cast<uint32_t>(frames * kChannels));
        copied += frames;
    }
    return copied;
}

void WriteLayer(const ExportedLayer& layer, const std::string& path, const DTransportNode& transport, bool isLoop,
                bool useFloat)
{
    // The end of a take that has only just been stopped may still be on its way to the disk.
    layer.stream->Prime(false, -1);
    const std::unique_ptr<DStream> source = OpenLayerFrames(layer.stream->GetPath());

    const int sampleWidth = layer.format.isFloat && useFloat ? DWaveFile::kFloat32 : DWaveFile::kInt16;
    const auto target = DFileStream::OpenOrCreateMissing(path, StreamMode::Write);
    const auto wave = MakeWriter(*target, sampleWidth, transport, isLoop);

    const int64_t loopLength = transport.LengthInSamples();
    const int64_t start = std::min(layer.startOffset, loopLength);
    WriteSilence(*wave, start, sampleWidth);
    // With a loop of 88200 frames, an offset of 22050 and 60000 frames copied, the end is 82050
    // and 6150 frames of silence follow. A take of 88200 frames would end at 110250, and its file
    // stays longer than the loop.
    const int64_t end = start + CopyFrames(*source, layer.format, *wave, sampleWidth);
    if (isLoop)
        WriteSilence(*wave, loopLength - end, sampleWidth);
    wave->Close();
}

} // namespace

void DRiffRecorderBay::ExportLayers(const std::string& exportPath, const std::string& presetFolder, bool useFloat)
{
    const DLayerHost& riff = Host();
    const DTransportNode* transport = GetTransport();
    if (!transport)
        throw DException("A riff without a transport cannot be exported.");

    const std::string riffName = RiffName(riff.GetTitle(), Parent()->Name());
    std::set<std::string> takenNames;
    for (const ExportedLayer& layer : ListLayers(*this, mLock)) {
        DRiffLayerBay& strip = *riff.GetLayer(layer.number);
        const std::string name = ClaimFileName(LayerName(strip.GetTitle(), layer.takeName), takenNames);
        // The riff's name goes into the preset's name only: "Verse3_Guitar_003" belongs to
        // "Guitar_003.wav".
        strip.SaveEffectPreset(riffName + '_' + name, presetFolder);
        WriteLayer(layer, FolderOf(exportPath) + name + ".wav", *transport, !riff.IsSongLayersRiff(), useFloat);
    }
}

} // namespace marrowfen
