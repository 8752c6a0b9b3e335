/*
 * Translates the engine settings to and from the message that a set-up hands round, using the same
 * four keys both ways.
 */
#include "engine/DEngineSettings.h"

#include "engine/EngineMessages.h"

#include <algorithm>

namespace marrowfen {

DEngineSettings DEngineSettings::From(const DMessagePtr& message)
{
    if (!message)
        return {};
    // A negative block size counts as none, so -64 gives 0. The latencies are taken as they come.
    return {.maxFrames = std::max(0, message->Int32Or(kKeyMaxBuffer, 0)),
            .sampleRate = message->FloatOr(kKeySampleRate, kEngineSampleRate),
            .inputLatency = message->Int32Or(kKeyInputLatency, 0),
            .outputLatency = message->Int32Or(kKeyOutputLatency, 0)};
}

void DEngineSettings::WriteTo(DMessage& message) const
{
    message.SetFloat(kKeySampleRate, sampleRate);
    message.SetInt32(kKeyMaxBuffer, maxFrames);
    message.SetInt32(kKeyInputLatency, inputLatency);
    message.SetInt32(kKeyOutputLatency, outputLatency);
}

} // namespace marrowfen
