/*
 * Builds the two halves of a boundary port and relays link news and request passes from one side
 * to the other. The outer half owns the twin, which only points back at it.
 */
#include "engine/DPiratePort.h"

namespace marrowfen {

DPiratePort::DPiratePort(std::string_view name, PortDirection direction)
    : DAudioPort(name, direction), mOwnedTwin(new DPiratePort(this)), mTwin(mOwnedTwin.get())
{
}

DPiratePort::DPiratePort(DPiratePort* outer)
    : DAudioPort(outer->Name() + "pirate", outer->IsImport() ? PortDirection::Export : PortDirection::Import),
      mTwin(outer)
{
}

void DPiratePort::Connected(DPort* other)
{
    // The news travels upstream, to the port that really makes the signal.
    if (!IsImport())
        mTwin->Connected(other);
    else if (Source())
        Source()->Connected(other);
}

void DPiratePort::ScheduleRequestsThrough()
{
    DAudioPort::ScheduleRequestsThrough();
    // A reader may be a pirate of a nested bay, in which case the pass goes on inside that one
    // too.
    for (DPort* reader : mTwin->Destinations())
        reader->ScheduleRequestsThrough();
}

} // namespace marrowfen
