#pragma once

namespace marrowfen {

/// In a build with the checks, has the log say, once for each kind, when the audio thread breaks its promise: a disk
/// access in its turn, or an allocation or a wait for the tree lock in a steady block, and where. Call it first thing
/// in main.
void LogAudioThreadBreaches();

/// The log's words for that, which the end-to-end tests look for.
inline constexpr char kAudioThreadBreachLog[] = "AUDIO THREAD BROKE ITS PROMISE";

} // namespace marrowfen
