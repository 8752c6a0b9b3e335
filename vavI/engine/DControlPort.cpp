/*
 * Gives a control signal its range, default and units, and reads it as a single number where one
 * value per block is enough.
 */
#include "engine/DControlPort.h"

#include "dsp/TBuffer.h"
#include "engine/DBay.h"

namespace marrowfen {

DControlPort::DControlPort(std::string_view name, PortDirection direction, float minimum, float maximum,
                           float defaultValue, std::string_view units)
    : DAudioPort(name, direction), mMinimum(minimum), mMaximum(maximum), mDefault(defaultValue), mUnits(units)
{
}

float DControlPort::ReadValue() const
{
    const TDSP::TBuffer* buffer = ReadBuffer();
    return buffer && buffer->GetSize() > 0 ? buffer->GetData()[0] : mDefault;
}

void DControlPort::Connected(DPort* other)
{
    // Without a bay there is nobody to tell, and the link goes unannounced.
    if (HasBay())
        Bay()->OnPortConnected(other);
}

} // namespace marrowfen
