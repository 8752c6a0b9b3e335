/*
 * Builds the chain of bays in two stages, hangs a driver on its ends and takes everything apart
 * again. BuildEnds has to run first, because the looper bay and its two ends are the parents that
 * the other bays are added to. A driver can be attached before or after BuildStudio, since both
 * set the switcher's readiness from whether a device exists. Sound finds its way by bay and port
 * names listed in one table, not by pointers. Release undoes it all in a fixed order, and the
 * destructor relies on it.
 */
#include "app/DAudioGraph.h"

#include "effects/DLimiterBay.h"
#include "effects/vst/DVSTEffectBay.h"
#include "engine/DAudioFileDriverBay.h"
#include "engine/DControlBay.h"
#include "engine/DInputBay.h"
#include "engine/DLooperBay.h"
#include "engine/DOutputBay.h"
#include "engine/DTestDriverBay.h"
#include "engine/device/DJuceAudioBay.h"
#include "foundation/parameters/DControlFloatNode.h"
#include "riffs/DJuntBay.h"
#include "riffs/layers/DRiffLayerBay.h"
#include "riffs/song/DRiffSwitcher.h"

namespace marrowfen {

namespace {

constexpr int kStereoPorts = 2;
constexpr char kMonitorName[] = "mlyr";

// One wire, from an export port of one bay to an import port of another. The bay names must match
// those given to AddNew below. One export may feed several bays, as input1 does for both junt and
// AMP.
struct Link {
    const char* fromBay;
    const char* exportPort;
    const char* toBay;
    const char* importPort;
};

// clang-format off
constexpr Link kLinks[] = {
    {"input",      "input1",      "junt",    "input"},
    {"input",      "input1",      "AMP",     "channel1"},
    {"input",      "input2",      "AMP",     "channel2"},
    {"AMP",        "channel1",    "mlyr",    "inputLeft"},
    {"AMP",        "channel2",    "mlyr",    "inputRight"},
    {"mlyr",       "outputLeft",  "rs",      "mlyrLeft"},
    {"mlyr",       "outputRight", "rs",      "mlyrRight"},
    {"mlyr",       "gainout",     "rs",      "mlyrGain"},
    {"mastergain", "export",      "rs",      "mastergain"},
    {"rs",         "MixLeft",     "limiter", "left"},
    {"rs",         "MixRight",    "limiter", "right"},
    {"limiter",    "left",        "output",  "output1"},
    {"limiter",    "right",       "output",  "output2"},
};
// clang-format on

template <class Bay, class... Arguments>
std::unique_ptr<Bay> AddNew(DBay& parent, Arguments... arguments)
{
    // The parent only gets a reference; the unique_ptr returned here is the owner.
    auto bay = std::make_unique<Bay>(arguments...);
    parent.AddBay(*bay);
    return bay;
}

DControlFloatNode* FindControl(const DRiffLayerBay& layer, std::string_view path, const char* error)
{
    // Throwing on a missing node lets BuildMonitorLayer use both pointers without a test.
    auto* node = layer.FindNode<DControlFloatNode>(path);
    if (!node)
        throw DException(error);
    return node;
}

} // namespace

DAudioGraph::DAudioGraph() = default;

DAudioGraph::~DAudioGraph()
{
    // Harmless after an explicit Release: every pointer is null by then, and the monitor layer is
    // tested before use.
    Release();
}

void DAudioGraph::BuildEnds(DNode& parent)
{
    looper = std::make_unique<DLooperBay>("lb");
    parent.AddChild(*looper);
    input = AddNew<DInputBay>(*looper, "input", kStereoPorts);
    output = AddNew<DOutputBay>(*looper, "output", kStereoPorts);
}

void DAudioGraph::BuildStudio(int64_t tailLength)
{
    waveOut = AddNew<DAudioFileDriverBay>(*output, "wave out");
    waveOut->Suspend();

    switcher = AddNew<DRiffSwitcher>(*looper, "rs");
    switcher->SetTailLength(tailLength);
    // A device attached before this point found no switcher to tell, so its presence is passed on
    // here.
    switcher->SetReady(device != nullptr);

    tempoDetector = AddNew<DJuntBay>(*looper, "junt");
    BuildMonitorLayer();

    amp = AddNew<DVSTEffectBay>(*looper, "AMP");
    amp->SetBypass(true);
    masterGain = AddNew<DControlBay>(*looper, "mastergain", 1.0f);
    limiter = AddNew<DLimiterBay>(*looper, "limiter");
    limiter->SetBypass(false);

    // Each bay that the table names has to exist by now, hence the loop comes after the last
    // AddNew.
    for (const Link& link : kLinks)
        looper->Connect(link.fromBay, link.exportPort, link.toBay, link.importPort);
    masterGain->SetEnabled(true);
}

/// It stays suspended, at unity gain and in the centre, until input monitoring is switched on.
void DAudioGraph::BuildMonitorLayer()
{
    // Needs the switcher, which supplies the layer's mixer channel and transport.
    monitor = AddNew<DRiffLayerBay>(*looper, kMonitorName, 0, false);
    monitor->SetEnabled(true);
    monitor->ObserveEffectParameters();
    monitor->SetEffectEditing(false);
    monitor->SetEffectsDisabled(false);
    monitor->Suspend();

    monitorGain = FindControl(*monitor, "gain.gain", "The master layer gain node couldnt be found.");
    monitorPan = FindControl(*monitor, "Panner.pan.pan", "The master layer pan node couldnt be found.");

    const int channel = switcher->AddChannel(kMonitorName, true);
    switcher->SetChannelSoloSafe(channel, true);
    monitor->SetMute(false);
    monitor->SetMixerChannel(switcher.get(), switcher->GetChannel(channel));
    monitor->SetTransport(switcher->GetLoopTransport());

    monitorGain->SetValue(1.0f);
    monitorGain->SetDisabled(true);
    monitorPan->SetDisabled(true);
}

void DAudioGraph::AttachDriver(DDriverBay& driver)
{
    output->AddBay(driver);
    if (DBay* source = driver.InputBay())
        input->AddBay(source);
    // From here the looper bay and both ends hold plain pointers to the driver, which RemoveDriver
    // clears again. A driver without an input gives the input bay a null source.
    looper->SetDriver(&driver);
    output->SetTargetBay(&driver);
    input->SetSourceBay(driver.InputBay());
    // The silent driver has no input: a take would seem to run, and keep nothing.
    if (switcher)
        switcher->SetReady(device != nullptr);
}

void DAudioGraph::RemoveDriver()
{
    // The pointers are cleared and the bays taken out while the driver still exists; only then is
    // it destroyed. Without a driver there is nothing to detach, and both resets do nothing.
    if (DDriverBay* driver = Driver()) {
        looper->SetDriver(nullptr);
        output->SetTargetBay(nullptr);
        input->SetSourceBay(nullptr);
        output->RemoveBay(driver);
        if (DBay* source = driver->InputBay())
            input->RemoveBay(source);
    }
    device.reset();
    silentDriver.reset();
}

void DAudioGraph::Release()
{
    // Both nodes belong to the monitor layer, so the borrowed pointers are dropped before it goes.
    monitorGain = monitorPan = nullptr;
    device.reset();
    silentDriver.reset();
    waveOut.reset();
    // The riffs go with the switcher, and borrow the input and the monitor layer.
    if (monitor)
        monitor->SetMixerChannel(nullptr, nullptr);
    // The monitor layer has just let go of its channel, which it got from the switcher and would
    // otherwise still point to.
    switcher.reset();
    monitor.reset();
    input.reset();
    output.reset();
    tempoDetector.reset();
    masterGain.reset();
    limiter.reset();
    amp.reset();
    looper.reset();
}

DDriverBay* DAudioGraph::Driver() const
{
    // With neither driver this ends in a null pointer, which RemoveDriver tests for.
    if (device)
        return device.get();
    return silentDriver.get();
}

} // namespace marrowfen
