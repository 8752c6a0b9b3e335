#pragma once

#include "dsp/TBuffer.h"

namespace marrowfen {

/// The reverb's diffusers: 511 frames that smear a signal in time and leave its spectrum nearly as it was.
enum class ReverbImpulse {
    /// A burst of noise, most of it between frames 136 and 261.
    Gathered,
    /// A falling sweep, evenly loud from the first frame to the last.
    Spread,
};

/// The same on every run. The first call takes some milliseconds, so it is not for the audio thread.
const TDSP::TBuffer& GetReverbImpulse(ReverbImpulse impulse);

} // namespace marrowfen
