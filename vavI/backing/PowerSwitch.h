#pragma once

#include "engine/transport/DTransportNode.h"
#include "engine/transport/DTransportWatcher.h"

namespace marrowfen {

/// What a backing instrument does when its power is switched: off, it stops; on, it joins a transport that runs.
inline void FollowPowerSwitch(DTransportWatcher& instrument, bool on)
{
    const DTransportNode* transport = instrument.GetTransport();
    if (!on)
        instrument.TransportStopped();
    else if (transport && !transport->ModeIs(kModeStop))
        instrument.TransportPlaying();
}

} // namespace marrowfen
