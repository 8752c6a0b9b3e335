/*
 * Keeps a switch in two forms, a string node that carries the saved state and an atomic flag for
 * IsPowerOn, and updates the flag when the node's value changes.
 */
#include "engine/DBackupBay.h"

#include "foundation/parameters/DControlStringNode.h"

namespace marrowfen {

DBackupBay::DBackupBay(std::string_view name) : DBay(name), mPower(MakeChild<DControlStringNode>("power", kSwitchOn))
{
    mPower->SetChoices({kSwitchOn, kSwitchOff});
    mPower->AddObserver(this);
}

void DBackupBay::SetPower(bool on)
{
    // Set directly, so IsPowerOn answers at once without waiting for TargetValueChanged.
    mPowerOn = on;
    mPower->SetValue(on ? kSwitchOn : kSwitchOff);
}

void DBackupBay::SetEnabled(bool enabled)
{
    mPower->SetEnabled(enabled);
}

void DBackupBay::WriteMeta(const DMessagePtr& message)
{
    mPower->WriteMeta(message);
}

void DBackupBay::ReadMeta(const DMessagePtr& message)
{
    mPower->ReadMeta(message);
}

void DBackupBay::WriteState(const DMessagePtr& message)
{
    mPower->WriteState(message);
}

void DBackupBay::ReadState(const DMessagePtr& message)
{
    mPower->ReadState(message);
}

void DBackupBay::TargetValueChanged(const DMessagePtr& message)
{
    if (const std::string* power = message->PeekString(mPower->Path())) {
        // Any string but kSwitchOn counts as off. The flag is stored before the hook, since an
        // override of PowerChanged need not set it.
        mPowerOn = *power == kSwitchOn;
        PowerChanged(mPowerOn);
    }
    DBay::TargetValueChanged(message);
}

} // namespace marrowfen
