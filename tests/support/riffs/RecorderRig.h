#pragma once

#include "engine/DStereoMixerBay.h"
#include "riffs/DCollaboration.h"
#include "riffs/layers/DLayerHost.h"
#include "riffs/layers/DRiffLayerBay.h"
#include "riffs/recorder/DRiffRecorderBay.h"
#include "support/engine/EngineRig.h"

namespace marrowfen::test {

/// A connected collaboration client, for as long as the object lives.
class ScopedConnection {
public:
    explicit ScopedConnection(std::string rootPath = {});
    ~ScopedConnection() { DCollaboration::Install(nullptr); }
};

/// The parent of a recorder under test. It sums the slots as they are, without the strips, and notes what it is told.
class RecorderHost : public DBay, public DLayerHost {
public:
    RecorderHost(std::string_view name, DNode* filler, const std::string& workFolder, RecordFormat format, int slots);

    DRiffLayerBay* GetLayer(int number) const override { return mLayers[number]; }
    std::string GetTitle() const override { return title; }
    bool IsSongLayersRiff() const override { return songLayers; }
    void LayerAdded(int number, const std::string& takeName, int64_t, const std::string&) override;
    void LayerRecorded(int number, int64_t) override { Note("recorded", number); }
    void LayerRemoved(int number, int64_t) override { Note("removed", number); }
    void SilenceLayer(int) override {}
    void DeleteLayer(int number, int64_t, bool) override;
    void StampLayerCreator(int number, int64_t, const std::string&) override { Note("duplicated", number); }
    void ReadLayerIndexes(const DMessagePtr&) override { events.push_back("reordered"); }
    /// As a riff's: while suspended, the recorder still takes in a stopped take's tail.
    void ProcessTree() override;

    DRiffRecorderBay* recorder;
    std::string title = "Verse";
    bool songLayers = false;
    /// Such as "added 0" and "recorded 0".
    std::vector<std::string> events;

private:
    void Note(const char* event, int number);

    DPiratePort mInputs[2]{{"inLeft", PortDirection::Import}, {"inRight", PortDirection::Import}};
    DPiratePort mOutputs[2]{{"outLeft", PortDirection::Export}, {"outRight", PortDirection::Export}};
    std::vector<DRiffLayerBay*> mLayers;
};

/// A recorder in the headless engine, on a loop of one bar of 4/4 at 240 beats a minute.
class RecorderRig {
public:
    static constexpr int64_t kLoop = 44100;
    /// Longer than any round trip that a test gives its device.
    static constexpr int kMostTailBlocks = 1000;

    explicit RecorderRig(int blockFrames = 512, RecordFormat format = RecordFormat::Float, int slots = 4);
    ~RecorderRig();

    /// Another riff of the same song, which is not heard.
    RecorderHost& AddRiff(std::string_view name, int slots = 4);

    /// Runs whole blocks. The disk does its work after each, unless it is stalled.
    StereoSignal Advance(int64_t frames);
    /// Stops, and goes back to the start of the loop, in the order in which the switcher does; then runs until the
    /// last take is in.
    void Stop();
    /// Plays from a position.
    StereoSignal Play(int64_t frames, int64_t from = 0);
    void Settle();

    /// Writes a float layer file into the riff's folder, and gives its path.
    std::string WriteLayerFile(const std::string& fileName, const StereoSignal& signal) const;
    /// WriteLayerFile, and has the recorder take it in.
    std::string AddLayer(int slot, const StereoSignal& signal, int64_t startOffset = 0);

    const std::string workFolder;
    const std::string takeFolder = workFolder + "riff2/";
    bool diskIsStalled = false;
    DLooper disk{"filelooper"};
    EngineRig engine;
    DTransportNode& transport = engine.Transport();
    RecorderHost& riff;
    DRiffRecorderBay& recorder = *riff.recorder;
};

/// What a layer with these samples sounds like: faded at both ends.
StereoSignal WithLayerFades(StereoSignal signal);

/// The first frame at which two signals differ by more than the tolerance, or one of them has ended; -1 for none.
int64_t FirstDifference(const StereoSignal& a, const StereoSignal& b, float tolerance = 1e-6f);

} // namespace marrowfen::test
