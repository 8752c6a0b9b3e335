#pragma once

#include "backing/drums/DDrumLoader.h"
#include "riffs/DRiffBay.h"
#include "riffs/RiffsMessages.h"
#include "riffs/layers/DRiffLayerBay.h"
#include "support/engine/EngineRig.h"

namespace marrowfen::test {

/// A base of its own, so that the loops are there until the last riff has gone.
struct DiskLoops {
    DLooper fileLoop{"filelooper"};
    DDrumLoader drumLoader;
};

/// The engine with a work folder, a file loop, a drum loader and a monitor layer: all that a riff needs.
///
///     RiffRig rig;
///     DRiffBay& riff = rig.AddRiff();
///     rig.RecordLayer(riff, take);
///     EXPECT_EQ(rig.PlayLoop(riff), ...);
///
/// The file loop and the drum loader do their work between blocks, as their threads would before the next block.
class RiffRig : private DiskLoops, public EngineRig {
public:
    explicit RiffRig(int blockFrames = kDefaultBlockFrames);

    DLooper& FileLoop() { return fileLoop; }
    const std::string& WorkFolder() const { return mWorkFolder; }
    DRiffLayerBay& Monitor() { return mMonitor; }

    /// Whether the riffs made from now on record floats, as they do at first, or 16 bits.
    void SetUseFloat(bool useFloat) { mUseFloat = useFloat; }
    /// As the application makes one, with its takes in a folder named after it. It is not in the engine.
    std::unique_ptr<DRiffBay> MakeRiff(const std::string& name, bool songLayers = false);
    /// A riff of one bar, two seconds long, with its backing switched off, between the rig's input and output.
    DRiffBay& AddRiff(const std::string& name = "riff1", bool songLayers = false);

    /// Records one pass of the loop from its start, and stops.
    void RecordLayer(DRiffBay& riff, const StereoSignal& take);
    /// Plays one pass of the loop from its start, and stops.
    StereoSignal PlayLoop(DRiffBay& riff);
    void StopAndRewind(DRiffBay& riff);

    /// The riff's saved values as they come back from a file, and ready to be sent to the riff at `path`.
    static DMessagePtr SavedValues(DRiffBay& riff, const std::string& path);

private:
    std::string RiffFolder(const std::string& name) const;

    const std::string mWorkFolder;
    DRiffLayerBay& mMonitor;
    bool mUseFloat = true;
};

} // namespace marrowfen::test
