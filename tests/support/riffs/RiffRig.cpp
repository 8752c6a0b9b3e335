/*
 * Sets up riffs in the engine and takes them through recording, playback and saving. AddRiff
 * builds a riff within the engine and wires it up, while MakeRiff hands one to the caller.
 * RecordLayer and PlayLoop both end in StopAndRewind, so each starts from position 0 with the
 * queues settled.
 */
#include "support/riffs/RiffRig.h"

#include "backing/drums/DDrummerBay.h"
#include "backing/drums/DMetronome.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"
#include "support/TestEnvironment.h"

namespace marrowfen::test {

RiffRig::RiffRig(int blockFrames)
    : EngineRig(blockFrames), mWorkFolder(MakeScratchFolder() + "/"), mMonitor(Add<DRiffLayerBay>("mlyr", 0, false))
{
    App().AddChild(fileLoop);
    App().AddChild(drumLoader);
    // Both loops are run between blocks from here on, so what they do falls at the same point in
    // each run.
    DriveBetweenBlocks(fileLoop);
    DriveBetweenBlocks(drumLoader);
}

std::string RiffRig::RiffFolder(const std::string& name) const
{
    const std::string folder = mWorkFolder + name + "/";
    DPath::CreateFolder(folder);
    return folder;
}

std::unique_ptr<DRiffBay> RiffRig::MakeRiff(const std::string& name, bool songLayers)
{
    return std::make_unique<DRiffBay>(name, &fileLoop, mWorkFolder, RiffFolder(name), &mMonitor, kLayersPerRiff,
                                      songLayers, mUseFloat);
}

DRiffBay& RiffRig::AddRiff(const std::string& name, bool songLayers)
{
    auto& riff =
        Add<DRiffBay>(name, &fileLoop, mWorkFolder, RiffFolder(name), &mMonitor, kLayersPerRiff, songLayers, mUseFloat);
    // A song layers riff keeps its own length and backing settings.
    if (!songLayers) {
        riff.GetTransport()->SetLength(1);
        riff.GetMetronome()->SetPower(false);
        riff.GetDrummerBay()->GetDrummer()->SetPower(false);
    }
    ConnectInput(name, "inputLeft", "inputRight");
    ConnectOutput(name, "outputLeft", "outputRight");
    RunBlocks();
    Settle();
    return riff;
}

void RiffRig::RecordLayer(DRiffBay& riff, const StereoSignal& take)
{
    SetInput(take);
    riff.GetTransport()->Record();
    // The take decides how long the recording runs, so it should be as long as the loop to fill
    // one pass.
    Render(take.Frames());
    StopAndRewind(riff);
}

StereoSignal RiffRig::PlayLoop(DRiffBay& riff)
{
    riff.GetTransport()->Play();
    StereoSignal heard = Render(riff.GetTransport()->LengthInSamples());
    StopAndRewind(riff);
    return heard;
}

void RiffRig::StopAndRewind(DRiffBay& riff)
{
    riff.GetTransport()->Stop();
    // The engine runs with the transport stopped before the position is moved, so the rewind does
    // not meet a riff that is still playing.
    RunBlocks();
    riff.SetPosition(false, 0);
    Settle();
}

DMessagePtr RiffRig::SavedValues(DRiffBay& riff, const std::string& path)
{
    const DMessagePtr written = MakeMessage();
    riff.WriteMeta(written);
    const std::string file = MakeScratchFolder() + "/saved.rif";
    WriteMessageFile(file, written);

    // Reading the file back makes the values pass through the file format, as they would on
    // loading. The keys carry the riff's own path, so that prefix is swapped for the target's.
    const DMessagePtr values = ReadMessageFile(file);
    values->SetWhat(kMsgReadMeta);
    values->ReplaceKeyPrefix(riff.Path(), path);
    return values;
}

} // namespace marrowfen::test
