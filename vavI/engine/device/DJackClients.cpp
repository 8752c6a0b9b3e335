#include "engine/device/DJackClients.h"

namespace marrowfen::DJackClients {

namespace {

std::recursive_mutex gDoor;
int gOpenCount = 0; // Guarded by the door.

} // namespace

std::unique_lock<std::recursive_mutex> EnterDoor()
{
    return std::unique_lock(gDoor);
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
