#include "engine/device/DSoundServerDevice.h"

#include "foundation/DException.h"

namespace marrowfen {

DSoundServerDevice::DSoundServerDevice(std::string name) : mName(std::move(name)) {}

std::vector<std::string> DSoundServerDevice::InputChannelNames() const
{
    return {"channel 1", "channel 2"};
}

std::vector<std::string> DSoundServerDevice::OutputChannelNames() const
{
    return InputChannelNames();
}

std::vector<int> DSoundServerDevice::BufferSizes() const
{
    return {64, 128, 256, 512, 1024, 2048, 4096};
}

int DSoundServerDevice::DefaultBufferSize() const
{
    return 512;
}

void DSoundServerDevice::Fail(const std::string& reason) const
{
    throw DException("The audio device \"" + mName + "\" could not be opened: " + reason);
}

} // namespace marrowfen
