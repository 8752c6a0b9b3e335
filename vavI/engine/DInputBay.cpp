/*
 * Brings the signals of another bay out through this one's own exports and meters the first two.
 * Each export is a pirate whose twin, an import, is linked to the source's export of the same
 * position.
 */
#include "engine/DInputBay.h"

#include "dsp/TBuffer.h"
#include "engine/LevelMeters.h"
#include "foundation/parameters/DControlFloatNode.h"

namespace marrowfen {

namespace {

constexpr float kMeterMaximum = 1'000'000.0f;

DControlFloatNode* MakeMeter(DNode& parent, const char* name)
{
    return parent.MakeChild<DControlFloatNode>(name, 0.0f, kMeterMaximum, 0.0f, "level", /*usePool=*/true,
                                               /*alwaysNotify=*/true);
}

float PeakOf(const DPiratePort& port)
{
    return port.Twin()->HasData() ? port.Buffer()->Peak() : 0.0f;
}

} // namespace

DInputBay::DInputBay(std::string_view name, int portCount)
    : DBay(name), mMeterLeft(MakeMeter(*this, "meterLeft")), mMeterRight(MakeMeter(*this, "meterRight"))
{
    AddInputPorts(portCount);
}

void DInputBay::AddInputPorts(int count)
{
    for (int added = 0; added < count; ++added) {
        const std::string name = "input" + std::to_string(mPorts.size() + 1);
        AddPort(*mPorts.emplace_back(std::make_unique<DPiratePort>(name, PortDirection::Export)));
    }
}

void DInputBay::SetSourceBay(DBay* source)
{
    if (source == mSourceBay.Get<DBay>())
        return;
    // All twins are freed first, since a source with fewer exports would leave the later ones
    // linked to the old bay.
    for (const auto& port : mPorts)
        DPort::Disconnect(port->Twin());

    mSourceBay = source;
    if (!source)
        return;
    const std::vector<DPort*>& exports = source->Exports();
    // Ports are added but not removed. With 4 ports and 2 exports the count is -2, the loop in
    // AddInputPorts does not run, and two ports stay unlinked.
    AddInputPorts(static_cast<int>(exports.size()) - static_cast<int>(mPorts.size()));
    for (size_t index = 0; index < exports.size(); ++index)
        DPort::Connect(mPorts[index]->Twin(), exports[index]);
}

void DInputBay::Process()
{
    if (!mSourceBay || mPorts.size() < 2)
        return;
    ShowLevel(mMeterLeft, PeakOf(*mPorts[0]));
    ShowLevel(mMeterRight, PeakOf(*mPorts[1]));
}

} // namespace marrowfen
