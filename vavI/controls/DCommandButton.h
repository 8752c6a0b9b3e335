#pragma once

#include "controls/DButton.h"

namespace marrowfen {

/// A push button that sends a command to its node. It then ignores the mouse until the node has acknowledged the
/// command, so that an impatient second click does not run it twice.
class DCommandButton : public DButton {
public:
    DCommandButton(const std::string& name, DPanelResourcePtr resource, int index);

    /// Unless it acts on the press, the button acts on a release over its shape.
    void SetCommand(const std::string& command, bool actsOnPress);
    bool IsWaiting() const { return mWaiting; }

    void HandleCommand(const std::string& command, const DMessagePtr& message) override;
    void Activate(bool on) override;
    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void Hidden() override;
    void MouseDown(DPoint point, int buttons) override;
    void MouseUp(DPoint point, int buttons) override;
    void MouseMoved(DPoint point, int buttons) override;
    void TargetChanged() override;

private:
    void SendCommand();
    void EndPress();

    bool mPressed = false;
    bool mActsOnPress = false;
    bool mWaiting = false;
    std::string mCommand;
    DMessagePtr mCommandMessage;
};

} // namespace marrowfen
