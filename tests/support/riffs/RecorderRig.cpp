/*
 * Puts a recorder bay, its layer bays and a mixer under one host bay, and drives them block by
 * block on the calling thread. Input goes from the host's ports to the recorder, then through each
 * slot's layer bay to a mixer channel and the host's outputs. The recorder reports back through
 * the host's layer callbacks, which fill the event list. The disk looper is driven from outside,
 * so its work is done where Advance or Settle pumps it. Two free functions at the end give the
 * expected sound of a layer and compare signals.
 */
#include "support/riffs/RecorderRig.h"

#include "foundation/StringUtilities.h"
#include "foundation/files/DPath.h"
#include "support/TestEnvironment.h"

#include <cmath>
#include <numbers>

namespace marrowfen::test {

namespace {

struct Connection : DCollaboration {
    bool IsConnected() const override { return true; }
    std::string RootPath() const override { return root; }
    std::string root;
};

// Switches the looper to outside driving inside the expression that hands it on, so the host's
// constructor already gets it in that state.
DLooper* Pumped(DLooper& loop)
{
    loop.SetDrivenExternally(true);
    return &loop;
}

} // namespace

ScopedConnection::ScopedConnection(std::string rootPath)
{
    const auto connection = std::make_shared<Connection>();
    connection->root = std::move(rootPath);
    DCollaboration::Install(connection);
}

RecorderHost::RecorderHost(std::string_view name, DNode* filler, const std::string& workFolder, RecordFormat format,
                           int slots)
    : DBay(name)
{
    const std::string folder = workFolder + Name() + '/';
    DPath::CreateFolder(folder);
    recorder = MakeBay<DRiffRecorderBay>("recorder", filler, workFolder, folder, format, 2, slots);
    auto* mixer = MakeBay<DStereoMixerBay>("mixer");
    for (int side = 0; side < 2; ++side) {
        AddPort(mInputs[side]);
        AddPort(mOutputs[side]);
        // The host's own ports face outwards, and their twins carry the signal on the inside. So
        // the recorder and the mixer are wired to the twins.
        DPort::Connect(recorder->Imports()[side], mInputs[side].Twin());
        DPort::Connect(mOutputs[side].Twin(), mixer->Exports()[side]);
    }
    for (int number = 0; number < slots; ++number) {
        const std::string layer = "layer" + LongToString(number);
        mLayers.push_back(MakeBay<DRiffLayerBay>(layer, number, true));
        mixer->AddChannel(layer, true);
        // A slot has two recorder ports, with the left one named after the layer alone: slot 0
        // joins "layer0" to "layer0Left" and "layer0R" to "layer0Right".
        Connect("recorder", layer, "mixer", layer + "Left");
        Connect("recorder", layer + "R", "mixer", layer + "Right");
    }
}

void RecorderHost::ProcessTree()
{
    // While suspended, the layers and the mixer are passed over and the recorder alone runs.
    if (IsSuspended())
        return recorder->ProcessWhileSuspended();
    DBay::ProcessTree();
}

void RecorderHost::Note(const char* event, int number)
{
    events.push_back(Format("%s %d", event, number));
}

void RecorderHost::LayerAdded(int number, const std::string& takeName, int64_t, const std::string&)
{
    mLayers[number]->SetTitle(takeName);
    Note("added", number);
}

void RecorderHost::DeleteLayer(int number, int64_t, bool)
{
    // The recorder closes its layer here, within the callback, before the event is noted.
    recorder->CloseLayer(number);
    Note("deleted", number);
}

// The initializers rely on the order of the members in the class: the folder and the disk exist
// before the host that uses them, and the recorder reference is bound after the host has made its
// recorder.
RecorderRig::RecorderRig(int blockFrames, RecordFormat format, int slots)
    : workFolder(MakeScratchFolder() + "/work/"),
      engine(blockFrames),
      riff(engine.Add<RecorderHost>("riff2", Pumped(disk), workFolder, format, slots))
{
    // The tempo is in thousandths of a beat a minute. At 240 beats a beat takes 0.25 seconds, so a
    // bar of four takes one second, which is the 44100 frames of kLoop.
    transport.SetTempo(240000);
    transport.SetLength(1);
    recorder.Watch(&recorder, &transport);
    engine.ConnectInput("riff2", "inLeft", "inRight");
    engine.ConnectOutput("riff2", "outLeft", "outRight");
    Settle();
}

RecorderRig::~RecorderRig()
{
    // Pending work is done while the disk is still driven from here, and only then is outside
    // driving switched off.
    Settle();
    disk.SetDrivenExternally(false);
}

RecorderHost& RecorderRig::AddRiff(std::string_view name, int slots)
{
    // It shares the disk and the transport with the first riff, but gets no input or output
    // connection and records floats whatever format the rig was given.
    auto& other = engine.Add<RecorderHost>(name, &disk, workFolder, RecordFormat::Float, slots);
    other.recorder->Watch(other.recorder, &transport);
    return other;
}

StereoSignal RecorderRig::Advance(int64_t frames)
{
    StereoSignal heard;
    // The result is rounded up to whole blocks: with 512 frames a block, asking for 44100 runs 87
    // blocks and returns 44544 frames. Asking for 0 runs none.
    while (static_cast<int64_t>(heard.Frames()) < frames) {
        heard.Append(engine.Render(engine.BlockFrames()));
        if (!diskIsStalled)
            disk.ProcessMessages();
    }
    return heard;
}

void RecorderRig::Stop()
{
    transport.Stop();
    transport.SetSamplePosition(0);
    // The layers are sent to the start before any more blocks run. The loop below then ends as
    // soon as no slot is recording, and its upper bound keeps a take that never ends from hanging
    // the test.
    recorder.SeekLayers(true, 0);
    // The take goes on for the round trip that was still on its way in.
    for (int block = 0; block < kMostTailBlocks && recorder.GetRecordingSlot() != DRiffRecorderBay::kNoSlot; ++block)
        Advance(1);
    Advance(2 * engine.BlockFrames());
}

StereoSignal RecorderRig::Play(int64_t frames, int64_t from)
{
    transport.SetSamplePosition(from);
    recorder.SeekLayers(false, from);
    transport.Play();
    // Advance may return up to a block too much, so the signal is cut to the length asked for. The
    // transport itself stays where the last whole block left it, still playing.
    return Advance(frames).Slice(0, frames);
}

void RecorderRig::Settle()
{
    // The disk comes second, so that it also gets what the engine posts to it while settling. It
    // works here even if diskIsStalled is set, as only Advance looks at that.
    engine.Settle();
    disk.ProcessMessages();
}

std::string RecorderRig::WriteLayerFile(const std::string& fileName, const StereoSignal& signal) const
{
    // The file is bare interleaved samples without a header, left before right: 3 frames make 6
    // floats, or 24 bytes.
    std::vector<float> frames;
    for (size_t frame = 0; frame < signal.Frames(); ++frame)
        frames.insert(frames.end(), {signal.left[frame], signal.right[frame]});
    WriteFile(takeFolder + fileName, {reinterpret_cast<const char*>(frames.data()), frames.size() * sizeof(float)});
    return takeFolder + fileName;
}

std::string RecorderRig::AddLayer(int slot, const StereoSignal& signal, int64_t startOffset)
{
    const std::string fileName = Format("added%d.psf", slot);
    const std::string path = WriteLayerFile(fileName, signal);
    // The message carries the bare file name, not the path, so the file has to be in the take
    // folder before this is handled.
    recorder.Handle(MakeMessage(kMsgAddLayer,
                                {{kKeyLayerId, slot}, {kKeyLayerFileName, fileName}, {kKeyStartOffset, startOffset}}));
    Settle();
    return path;
}

StereoSignal WithLayerFades(StereoSignal signal)
{
    // The gain follows a squared sine: 0 at the first frame, 0.5 at frame 32 and almost 1 at frame
    // 63, mirrored at the end. The signal must have at least 64 frames, and below 128 the two
    // fades overlap and multiply.
    constexpr size_t kFade = 64;
    for (std::vector<float>* side : {&signal.left, &signal.right}) {
        for (size_t frame = 0; frame < kFade; ++frame) {
            const auto gain = static_cast<float>(std::pow(std::sin(frame * std::numbers::pi / (2 * kFade)), 2));
            (*side)[frame] *= gain;
            (*side)[side->size() - 1 - frame] *= gain;
        }
    }
    return signal;
}

int64_t FirstDifference(const StereoSignal& a, const StereoSignal& b, float tolerance)
{
    const size_t common = std::min(a.Frames(), b.Frames());
    // The test is written as "not within tolerance" so that a NaN on either side counts as a
    // difference.
    for (size_t frame = 0; frame < common; ++frame)
        if (!(std::abs(a.left[frame] - b.left[frame]) <= tolerance &&
              std::abs(a.right[frame] - b.right[frame]) <= tolerance))
            return static_cast<int64_t>(frame);
    // If the common part matches, the shorter length is the answer: 100 frames against 80 give 80.
    return a.Frames() == b.Frames() ? -1 : static_cast<int64_t>(common);
}

} // namespace marrowfen::test
