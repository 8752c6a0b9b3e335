#pragma once

#include "riffs/DRiffBay.h"
#include "riffs/RiffsMessages.h"
#include "riffs/layers/DRiffLayerBay.h"
#include "support/engine/EngineRig.h"

namespace marrowfen::test {

/// A base of its own, so that the loop is there until the last riff has gone.
struct FileLoopHolder {
    DLooper fileLoop{"filelooper"};
};

/// The engine with a work folder, a file loop and a monitor layer: all that a riff needs.
///
///     RiffRig rig;
///     DRiffBay& riff = rig.AddRiff();
///     rig.RecordLayer(riff, take);
///     EXPECT_EQ(rig.PlayLoop(riff), ...);
///
/// Until FileLoop().Run() is called, disk work is done at once by whoever asks for it, so no block ever misses.
class RiffRig : private FileLoopHolder, public EngineRig {
public:
    explicit RiffRig(int blockFrames = kDefaultBlockFrames);

    DLooper& FileLoop() { return fileLoop; }
    const std::string& WorkFolder() const { return mWorkFolder; }
    DRiffLayerBay& Monitor() { return mMonitor; }

    /// As the application makes one, with float takes in a folder named after it. It is not in the engine.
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
};

} // namespace marrowfen::test
