#include "support/foundation/AudioThreadWatch.h"

// Linked into the test programs of the folders whose tests run the audio thread's turns, so that every one of their
// tests fails where the audio thread breaks its promise, whichever rig it uses.
namespace {

const marrowfen::test::AudioThreadWatch kEveryTest;

} // namespace
