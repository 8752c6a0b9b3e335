#pragma once

#include "engine/DBay.h"

namespace marrowfen {

class DControlStringNode;

/// The base of the backing instruments: a bay with a switch, the node "power". The switch is all that it saves.
class DBackupBay : public DBay {
public:
    explicit DBackupBay(std::string_view name);

    bool IsPowerOn() const { return mPowerOn; }
    void SetPower(bool on);
    DControlStringNode* GetPowerNode() const { return mPower; }

    /// Called on the engine's thread after the switch has moved.
    virtual void PowerChanged(bool on) { mPowerOn = on; }

    void SetEnabled(bool enabled) override;
    void WriteMeta(const DMessagePtr& message) override;
    void ReadMeta(const DMessagePtr& message) override;
    void WriteState(const DMessagePtr& message) override;
    void ReadState(const DMessagePtr& message) override;
    void TargetValueChanged(const DMessagePtr& message) override;

private:
    DControlStringNode* mPower;
    std::atomic<bool> mPowerOn = true;
};

} // namespace marrowfen
