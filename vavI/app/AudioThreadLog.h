#pragma once

namespace marrowfen {

/// In a build with the checks, has the log say, once for each kind, when the audio thread breaks its promise: a disk
/// access in its turn, an allocation or a wait for the tree lock in a steady block. Call it first thing in main.
void LogAudioThreadBreaches();

/// The log's words for that, which the end-to-end tests look for.
inline constexpr char kAudioThreadBreachLog[] = "AUDIO THREAD BROKE ITS PROMISE";
/// A wait for the tree lock has words of its own, which the tests do not fail on yet: the block still takes the lock to
/// queue its notices and its requests to the disk, and finds it held by the main thread now and then.
inline constexpr char kTreeLockWaitLog[] = "AUDIO THREAD WAITED FOR THE TREE LOCK";

} // namespace marrowfen
