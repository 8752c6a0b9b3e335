/*
 * Hands the signals that arrive at this bay on to another bay. The twin of each import is an
 * export, and that is what the target's import of the same position reads.
 */
#include "engine/DOutputBay.h"

namespace marrowfen {

DOutputBay::DOutputBay(std::string_view name, int portCount) : DBay(name)
{
    AddOutputPorts(portCount);
}

void DOutputBay::AddOutputPorts(int count)
{
    for (int added = 0; added < count; ++added) {
        const std::string name = "output" + std::to_string(mPorts.size() + 1);
        AddPort(*mPorts.emplace_back(std::make_unique<DPiratePort>(name, PortDirection::Import)));
    }
}

void DOutputBay::SetTargetBay(DBay* target)
{
    const DBay* old = mTargetBay.Get<DBay>();
    if (target == old)
        return;
    // Frees every import of the old target, whatever feeds it.
    if (old)
        for (DPort* port : old->Imports())
            DPort::Disconnect(port);

    mTargetBay = target;
    if (!target)
        return;
    const std::vector<DPort*>& imports = target->Imports();
    // A target with fewer imports gives a negative count, which adds nothing.
    AddOutputPorts(static_cast<int>(imports.size()) - static_cast<int>(mPorts.size()));
    for (size_t index = 0; index < imports.size(); ++index)
        DPort::Connect(imports[index], mPorts[index]->Twin());
}

} // namespace marrowfen
