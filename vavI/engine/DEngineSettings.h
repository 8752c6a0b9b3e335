#pragma once

#include "foundation/DMessage.h"

namespace marrowfen {

/// The rate of the engine, of every device that it opens and of every layer file.
inline constexpr float kEngineSampleRate = 44100.0f;

/// The contents of the message that DBay::Init is given. Before a driver is installed that message is empty, and the
/// defaults below hold.
struct DEngineSettings {
    static DEngineSettings From(const DMessagePtr& message);
    void WriteTo(DMessage& message) const;
    bool operator==(const DEngineSettings&) const = default;

    int maxFrames = 0;
    float sampleRate = kEngineSampleRate;
    int inputLatency = 0;
    int outputLatency = 0;
};

} // namespace marrowfen
