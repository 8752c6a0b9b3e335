// Song and riff files: the zip, the layer files in it, and the saved values, which are read into a song and played.

#include "app/DRiffArchive.h"
#include "app/DWorkFolder.h"
#include "audiofiles/DWavPackStream.h"
#include "backing/DMultiRexBay.h"
#include "backing/drums/DDrummerBay.h"
#include "foundation/DException.h"
#include "foundation/DMetaText.h"
#include "foundation/files/FileHelpers.h"
#include "foundation/files/ZipFiles.h"
#include "fuzz/targets/FuzzTarget.h"
#include "riffs/recorder/LayerFiles.h"
#include "support/TestEnvironment.h"
#include "support/backing/DrumSessions.h"
#include "support/riffs/SongRig.h"

#include <filesystem>

namespace marrowfen::fuzz {

using namespace test;

namespace {

// The zip.

constexpr char kWorkFolder[] = "state/temp/work/";

bool OpenAsSong(const std::string& file, const std::string& folder)
{
    const DWorkFolder work(folder);
    if (!work.Unpack(file))
        return false;
    std::vector<std::string> riffFiles;
    ListFilesRecursive(work.RiffList() + '*' + kRiffMessageExtension, riffFiles);
    work.Prune(riffFiles);
    return true;
}

bool ImportRiffs(const std::string& file, const std::string& folder)
{
    DRiffArchive archive(file);
    for (const ArchivedRiff& riff : archive.Riffs())
        archive.Unpack(riff, folder);
    return !archive.Riffs().empty();
}

bool RunSongFile(std::string_view input)
{
    // The inputs lie in a folder of their own, so that the check on studio sees nothing but what
    // unpacking wrote.
    const ScratchFolder files, studio;
    const std::string song = files.Write("song.fgs", input);
    const std::string riff = files.Write("riff.fgr", input);
    // Each attempt catches its own exception, so that one reader's refusal doesn't keep the others
    // from the input. All three unpack into the same folder and may meet each other's files.
    const auto attempt = [&](auto open, const std::string& file) {
        try {
            return open(file, studio.Path() + kWorkFolder);
        } catch (const DException&) {
            return false;
        }
    };
    // The bools are added, not joined with ||, which would skip the later attempts after a
    // success. One success out of three is enough for the input to count as sound.
    const int opened = attempt(OpenAsSong, song) + attempt(ImportRiffs, song) + attempt(ImportRiffs, riff);
    // Also after attempts that threw, as files may have been written before the exception.
    studio.RequireAllInside(kWorkFolder);
    return opened > 0;
}

Inputs SongFileSeeds()
{
    const ScratchFolder folder, packed;
    const DWorkFolder work(folder.Path());
    folder.Write("riffs/riff1/take.psi", "audio");
    const std::string riffFile = work.RiffFolder("riff1") + "riff1.rif";
    WriteMessageFile(riffFile, MakeMessage(kMsgData, {{".riff1.recorder.layer0", "take.psi"},
                                                      {".riff1.recorder.layer0.fullpath", "riffs/riff1/take.psi"}}));
    WriteMessageFile(work.SongFile(), MakeMessage(kMsgData, {{"name", "Song"}}));

    // Require is a function, so the packing happens in every build. Without compression the texts
    // stand readable in the zip, and a changed byte changes just that byte of them.
    Require(ZipFolder(work.Path(), packed.Path() + "song.fgs", /*compress=*/false), "the seed is packed");
    PackRiff(riffFile, work.Path(), packed.Path() + "riff.fgr");
    return {ReadFile(packed.Path() + "song.fgs"), ReadFile(packed.Path() + "riff.fgr")};
}

// Layer files.

constexpr int kLayerFrames = 512;

bool ReadLayer(const std::string& path)
{
    const LayerFormat format = *LayerFormat::OfFile(path);
    const auto stream = OpenLayerFrames(path);
    const int64_t length = stream->GetLength();
    Require(length >= 0, "a layer has a length");

    std::string stored(kLayerFrames * format.FrameSize(), '\0');
    std::vector<float> left(kLayerFrames), right(kLayerFrames);
    int64_t total = 0;
    // Reads from the start, the middle, back at a seventh, and at the end, each moved down to a
    // whole frame. With 1000 bytes and frames of 4, these are 0, 500, 140 (142 less 2) and 1000.
    for (const int64_t offset : {int64_t{0}, length / 2, length / 7, length}) {
        stream->Seek(offset - offset % format.FrameSize(), SeekOrigin::Start);
        const int64_t count = stream->Read(stored.data(), std::ssize(stored));
        Require(count >= 0 && count <= std::ssize(stored), "a read stays within its buffer");
        // The division drops a last frame that is cut short. Samples past the decoded ones are
        // zeros or left from an earlier read, so the whole buffers can be checked.
        format.Decode(stored.data(), static_cast<int>(count / format.FrameSize()), left.data(), right.data());
        RequireFinite(left);
        RequireFinite(right);
        total += count;
    }
    return total > 0;
}

bool RunLayerFile(std::string_view input)
{
    const ScratchFolder folder;
    try {
        if (input.starts_with("wvpk"))
            return ReadLayer(folder.Write("take.wv", input));
        bool wasRead = true;
        // The format follows the name, so the same bytes are read as each of these. The &= keeps
        // reading after an empty layer, but an exception ends the loop.
        for (const char* name : {"take.psi", "take.psf", "take.paf"})
            wasRead &= ReadLayer(folder.Write(name, input));
        return wasRead;
    } catch (const DException&) {
        return false;
    }
}

std::string EncodeTake(LayerFormat format, int frames)
{
    const StereoSignal take = StereoSignal::Sine(frames, 440);
    std::string stored(frames * format.FrameSize(), '\0');
    format.Encode(take.left.data(), take.right.data(), frames, stored.data());
    return stored;
}

Inputs LayerFileSeeds()
{
    constexpr int kLossyKilobitsPerSecond = 100;
    const ScratchFolder folder;
    const std::string block = EncodeTake({}, kLayerFrames);
    Inputs seeds{EncodeTake({.isFloat = true}, 16)};
    // Both passes write to the same path, so each file is read into the seeds before the next one
    // is opened.
    for (const int rate : {DWavPackStream::kLossless, kLossyKilobitsPerSecond}) {
        const auto stream = DWavPackStream::Open(folder.Path() + "take.wv", StreamMode::Write, rate, /*mono=*/true);
        stream->Write(block.data(), std::ssize(block));
        stream->Write(block.data(), std::ssize(block));
        stream->Truncate();
        seeds.push_back(ReadFile(stream->GetPath()));
    }
    return seeds;
}

// The saved values.

constexpr char kRiffName[] = "riff1";
// The riff's nodes go by this prefix while the song runs, and by the shorter one below in files.
// Values are switched to this one before AddRiff, and back in Save.
constexpr char kRiffPath[] = ".app.lb.riff1";
constexpr char kSavedRiffPath[] = ".riff1";

/// A song of one riff with one take. The riff has few layers, as building them is most of an input's time.
class Song {
public:
    static constexpr int kBlockFrames = 1024;

    Song()
    {
        // Static, as encoding the same 24576 frames for each input would only take time.
        static const std::string take = EncodeTake({}, 24 * kBlockFrames);
        mFolder.Write("riffs/riff1/take.psi", take);
        std::filesystem::remove(mRig.WorkFolder());
    }

    // Expects keys that start with kRiffPath. The rig settles and runs blocks before this returns,
    // so callers can use the riff at once. The reference is good only while the rig keeps the
    // riff, as the local pointer ends here.
    DRiffBay& AddRiff(const DMessagePtr& values)
    {
        constexpr int kLayers = 2;
        const auto riff = std::make_shared<DRiffBay>(kRiffName, &mRig.FileLoop(), mFolder.Path(),
                                                     mFolder.Path() + "riffs/riff1/", &mRig.Monitor(), kLayers,
                                                     /*songLayers=*/false, /*useFloat=*/false);
        mRig.switcher.PostAddRiff(riff, values);
        mRig.Settle();
        mRig.RunBlocks();
        return *riff;
    }

    /// Whether anything was heard.
    bool Play(DTransportNode& transport)
    {
        transport.SetMode(kModePlay);
        const StereoSignal heard = mRig.Render(6 * kBlockFrames);
        mRig.Stop();
        RequireFinite(heard.left);
        RequireFinite(heard.right);
        return heard.Peak() > 0;
    }

    /// The riff's values and the arrangement, under the keys of their files.
    DMessagePtr Save(DRiffBay& riff)
    {
        const DMessagePtr values = MakeMessage();
        riff.WriteMeta(values);
        // Before the switcher adds its own values, so that only the riff's keys are changed.
        values->ReplaceKeyPrefix(kRiffPath, kSavedRiffPath);
        mRig.switcher.WriteMeta(values);
        return values;
    }

    SongRig& Rig() { return mRig; }

private:
    // Declared before mRig, so that the take is removed only after the rig and its riff are gone.
    const ScratchFolder mFolder;
    SongRig mRig{kBlockFrames};
};

/// With a drummer, and every effect of the take switched on.
std::string SaveSoundSong()
{
    InstallPulseSession("Kit", {{"Groove", {{10}, {20, 50, "fill"}}}});
    const std::string riffPath = kRiffPath;
    const DMessagePtr values = MakeMessage(kMsgReadMeta, {{riffPath + ".recorder.layer0", "take.psi"},
                                                          {riffPath + ".layer0.title", "Take"},
                                                          {riffPath + ".layer0.mute", "off"}});
    for (const char* effect :
         {"Panner", "AutoGain", "AutoWah", "Compressor", "Echo", "Eq", "Modulator", "Overdrive", "Reverb"})
        values->SetString(riffPath + ".layer0." + effect + ".bypass", "on");

    Song song;
    DRiffBay& riff = song.AddRiff(values);
    riff.GetDrummerBay()->SelectDrummer("Kit", "Groove", 50);
    riff.GetDrummerBay()->GetDrummer()->SetPower(true);
    song.Rig().Settle();
    song.Rig().Arrange({&riff, &riff});
    return song.Save(riff)->ToMetaText();
}

// Built once in a process, as it takes a whole song to make. Callers get a copy that they may
// append to.
std::string SoundSongText()
{
    static const std::string text = SaveSoundSong();
    return text;
}

/// The sound song's entries, and one for each choice that a menu or a switch offers.
std::string SongVocabulary()
{
    const DMessagePtr values = DMetaText::Parse(SoundSongText());
    values->ReplaceKeyPrefix(kSavedRiffPath, kRiffPath);
    // The choices come from the nodes of a real riff, which are looked up under kRiffPath keys.
    // Keys that lead to no string node are passed over.
    Song song;
    const DRiffBay& riff = song.AddRiff(values);

    std::string vocabulary = SoundSongText();
    for (const auto& [key, item] : values->Items()) {
        auto* node = riff.FindNode<DControlStringNode>(key);
        if (!node || key.ends_with(".icon"))
            continue;
        std::vector<std::string> choices;
        node->GetChoices(choices);
        for (const std::string& choice : choices)
            vocabulary += MakeMessage(kMsgData, {{key, choice}})->ToMetaText();
    }
    // Inputs are written with the keys of files, which RunSongValues translates itself.
    return ReplaceAll(vocabulary, kRiffPath, kSavedRiffPath);
}

/// The input is what differs from a sound song, which keeps it short enough to read.
bool RunSongValues(std::string_view input)
{
    const DMessagePtr values = DMetaText::Parse(SoundSongText().append(input), kMsgReadMeta);
    if (!values)
        return false;
    values->ReplaceKeyPrefix(kSavedRiffPath, kRiffPath);

    Song song;
    DRiffBay& riff = song.AddRiff(values);
    SongRig& rig = song.Rig();
    // The message holds the arrangement besides the riff's values, so it is sent on once the riff
    // is there to be arranged.
    rig.Send(values);
    // Two variables, so that the song is played even when the loop was silent.
    const bool loopSounds = song.Play(rig.loop);
    const bool songSounds = song.Play(rig.song);
    Require(DMetaText::Parse(song.Save(riff)->ToMetaText()) != nullptr, "a song that was opened can be saved");
    return loopSounds && songSounds;
}

Inputs SongValueSeeds()
{
    return {MakeMessage(kMsgData, {{".riff1.transport.tempo", 90000}})->ToMetaText()};
}

} // namespace

const FuzzTarget kSongFile{"song_file", RunSongFile, SongFileSeeds};
const FuzzTarget kLayerFile{"layer_file", RunLayerFile, LayerFileSeeds};
const FuzzTarget kSongValues{"song_values", RunSongValues, SongValueSeeds, SongVocabulary};

} // namespace marrowfen::fuzz
