/*
 * Passes calls for the JACK server to one shared DServerCalls, each holding the door while it
 * runs. Ask first checks that the server answers; Settle skips that check. The count of open
 * clients relies on the same door.
 */
#include "engine/device/DJackClients.h"

#include "engine/device/DServerCalls.h"
#include "foundation/DException.h"

namespace marrowfen::DJackClients {

namespace {

std::recursive_mutex gDoor;
int gOpenCount = 0; // Guarded by the door.
// Set by the first call on a thread and never cleared, so it marks that thread for good.
thread_local bool tInCall = false;

DServerCalls& Calls()
{
    static DServerCalls calls("JACK SERVER");
    return calls;
}

void CallBehindTheDoor(const std::function<void()>& call)
{
    const auto door = EnterDoor();
    try {
        call();
    } catch (...) {
        // The exception ends here, so a nested Ask returns true even after a failure.
        DException::Log(DException::FromCurrent());
    }
}

bool Run(std::function<void()> call)
{
    return Calls().Run([call = std::move(call)] {
        tInCall = true;
        CallBehindTheDoor(call);
    });
}

} // namespace

std::unique_lock<std::recursive_mutex> EnterDoor()
{
    // The door is held until the caller lets go of the returned lock.
    return std::unique_lock(gDoor);
}

bool Ask(std::function<void()> call)
{
    if (tInCall) {
        CallBehindTheDoor(call);
        return true;
    }
    return ServerAnswers() && Run(std::move(call));
}

bool Settle(std::function<void()> call)
{
    if (tInCall) {
        CallBehindTheDoor(call);
        return true;
    }
    return Run(std::move(call));
}

bool ServerAnswers()
{
    return Calls().ServerAnswers();
}

int Hangs()
{
    return Calls().Hangs();
}

void Opened()
{
    ++gOpenCount;
}

void Closed()
{
    --gOpenCount;
}

int OpenCount()
{
    return gOpenCount;
}

} // namespace marrowfen::DJackClients
