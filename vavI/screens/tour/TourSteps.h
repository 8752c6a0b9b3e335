#pragma once

#include <span>

namespace marrowfen {

/// Where a bubble lies, seen from the point that it is about. A centred one has no arrow.
enum class BubbleSide { Centred = 0, Above = 1, Below = 2, Left = 4, Right = 8 };

// What ends a step, besides a command to the application or the choice of a tab of the riff screen.
inline constexpr char kUntilContinue[] = "Continue";
inline constexpr char kUntilIntensity[] = "Intensity";
inline constexpr char kUntilPart[] = "Part";
inline constexpr char kUntilDrummer[] = "Drummer";
inline constexpr char kUntilTempo[] = "TempoChanged";
inline constexpr char kUntilLength[] = "LengthChanged";
inline constexpr char kUntilStopped[] = "Stopped";
inline constexpr char kUntilPlaying[] = "Playing";
inline constexpr char kUntilRecording[] = "Recording";
inline constexpr char kUntilInputMonitor[] = "Hardware";
inline constexpr char kUntilEffectsShown[] = "EffectsShow";
inline constexpr char kUntilAmp[] = "Amp";
inline constexpr char kUntilEffectsHidden[] = "EffectsHide";
inline constexpr char kUntilExit[] = "Finished";

struct DTourStep {
    /// Of the step's text in a language file.
    const char* key;
    const char* condition;
    /// The path of a control below the main view; empty for the main view itself.
    const char* target;
    BubbleSide placement;
    bool offersAudioHelp = false;
};

std::span<const DTourStep> TourSteps();
std::span<const DTourStep> AudioSetupSteps();

} // namespace marrowfen
