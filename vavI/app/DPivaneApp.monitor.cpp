// Hearing the live input through the amp and the monitor layer's effects, rather than through the audio interface.

#include "app/DPivaneApp.h"

#include "app/Settings.h"
#include "foundation/DebugLog.h"
#include "foundation/parameters/DControlFloatNode.h"
#include "riffs/layers/DRiffLayerBay.h"
#include "windowing/dialogs/DMessageDialog.h"

namespace marrowfen {

namespace {

bool AskToMonitor(DWindow* parent)
{
    DMessageDialog question(DMessageType::Suppressible, "Hardware Monitoring",
                            "Would you like to disable Hardware Monitoring? \n\nIf so, you will be able to use "
                            "Fretgrove effects and Amp plug-ins on the live input, but it will increase the latency. \n"
                            "(If the latency is too high, the BufferSize may be adjusted in the AudioSetup.)");
    question.ShowBlocking(parent);
    return question.Result() == DDialogResult::Yes;
}

void SwitchMonitorLayer(const DAudioGraph& graph, bool on)
{
    DRiffLayerBay& layer = *graph.monitor;
    layer.SetEffectsDisabled(false);
    // Between two blocks, since both reach the mixer channel.
    layer.Post([&layer, on] {
        layer.SetMute(!on);
        on ? layer.Resume() : layer.Suspend();
    });
    graph.monitorGain->SetDisabled(!on);
    graph.monitorPan->SetDisabled(!on);
}

} // namespace

void DPivaneApp::RemoteSetInputMonitoring(const DMessagePtr& notice)
{
    if (const auto value = notice->FindString(mInputMonitor.Path()))
        SetInputMonitoring(*value);
}

void DPivaneApp::SetInputMonitoring(const std::string& value)
{
    DebugLog("INPUT MONITORING %s\n", value);
    // A declined question comes back here as "off". The suspended layer has no effects to save, and would save that.
    const bool on = value == kSwitchOn;
    if (on == mMonitoring)
        return;

    if (!on) {
        StopMonitoring();
    } else if (AskToMonitor(GetMainWindow())) {
        StartMonitoring();
    } else {
        mInputMonitor.SetValue(kSwitchOff);
        return mInputPreset.BypassAmp();
    }
    StoreSetting(kPrefInputMonitor, value);
    DebugLog("INPUT MONITORING DONE\n");
}

// The interface's own monitoring would leave the amp unheard, so the musician is asked to turn it off: the chosen amp,
// not the one that monitoring last had, then plays.
void DPivaneApp::MonitorForChosenAmp()
{
    mInputPreset.KeepChosenAmp();
    mInputMonitor.SetValue(kSwitchOn);
}

void DPivaneApp::StartMonitoring()
{
    mMonitoring = true;
    SwitchMonitorLayer(mGraph, true);
    mSteps.WaitForEngine();
    mInputPreset.ApplyToInput();
}

void DPivaneApp::StopMonitoring()
{
    // First, so that the preset has the amp as the musician left it.
    mInputPreset.Save();
    mMonitoring = false;
    mInputPreset.BypassAmp();
    mGraph.monitor->SetEffectEditing(false);
    SwitchMonitorLayer(mGraph, false);
}

} // namespace marrowfen
