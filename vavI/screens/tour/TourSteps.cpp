/*
 * Holds the tour's two scripts as constant arrays and hands them out as spans, which stay valid
 * because the arrays last as long as the program. The order of the rows is the order of the
 * bubbles: index 0 gets the language chooser, and the last row is where Exit leads.
 */
#include "screens/tour/TourSteps.h"

#include "riffs/song/SongMessages.h"
#include "screens/ScreensMessages.h"

namespace marrowfen {

namespace {

using enum BubbleSide;

// "Hardware", "EffectsShow", "Amp" and "EffectsHide" must stay together in this order, followed by
// the step to resume with, because the tour moves by position among them when the input monitor
// goes off. A row with kUntilContinue gets a Continue button; the others wait for an event.
constexpr DTourStep kSteps[] = {
    {"Welcome", kUntilContinue, "", Centred},
    {"Play", kUntilContinue, "riffrecorder.Play", Right, /*offersAudioHelp=*/true},
    {"Backups", kBackupsTab, "riffrecorder.BackupsSelect", Above},
    {"Intensity", kUntilIntensity, "riffrecorder.LayerView.BackupsView.drummerpanel.Intensity", Above},
    {"Part", kUntilPart, "riffrecorder.LayerView.BackupsView.drummerpanel.Part", Above},
    {"Session", kUntilDrummer, "riffrecorder.LayerView.BackupsView.drummerpanel.Session", Above},
    {"Drumscreen", kUntilContinue, "riffrecorder.LayerView.BackupsView.drummerpanel.Screen", Above},
    {"Tempo", kUntilTempo, "riffrecorder.Tempo", Above},
    {"Length", kUntilLength, "riffrecorder.Length", Above},
    {"Layers", kLayersTab, "riffrecorder.LayerSelect", Above},
    {"Stop", kUntilStopped, "riffrecorder.Stop", Right},
    {"Input", kUntilContinue, "inputpanel.InputMeterLeft", Right, /*offersAudioHelp=*/true},
    {"Hardware", kUntilInputMonitor, "inputpanel.Hardware", Above},
    {"EffectsShow", kUntilEffectsShown, "inputpanel.Effects", Above},
    {"Amp", kUntilAmp, "inputopenpanel.EffectView.effectselector.AMP", Above},
    {"EffectsHide", kUntilEffectsHidden, "inputopenpanel.Effects", Above},
    {"Record", kUntilRecording, "riffrecorder.Record", Above},
    {"StopRecord", kUntilContinue, "riffrecorder.Record", Above},
    {"Name", kUntilContinue, "riffrecorder.RiffName", Above},
    {"Duplicate", kCmdCopyRiff, "rifflistview.Duplicate", Below},
    {"Create", kCmdNewRiff, "rifflistview.create", Below},
    {"Switch", kUntilContinue, "rifflistview.RiffList", Below},
    {"Drag", kUntilContinue, "rifflistview.RiffList", Below},
    {"PlaySong", kUntilContinue, "songview.play", Below},
    {"MasterGain", kUntilContinue, "songview.gain", Left},
    {"SongLayers", kUntilContinue, "rifflistview.songlayers", Below},
    {"Save", kUntilContinue, "songview.save", Below},
    {"Mix", kUntilContinue, "songview.mix", Below},
    {"Songbeam", kUntilContinue, "songview.songbeam", Below},
    {"Finished", kUntilExit, "riffrecorder.HelpSelect", Left},
};

// This row is first and last at once, so it offers the first step's choices and its exit button
// ends the tour directly.
constexpr DTourStep kAudioSetupSteps[] = {{"NeedASIO", kUntilExit, "", Centred}};

} // namespace

std::span<const DTourStep> TourSteps()
{
    return kSteps;
}

std::span<const DTourStep> AudioSetupSteps()
{
    return kAudioSetupSteps;
}

} // namespace marrowfen
