#pragma once

#include "controls/DPanelControl.h"
#include "windowing/graphics/DBitmap.h"

#include <array>

namespace marrowfen {

/// A picture button that is on exactly while its node's value is the on string. A click only sends a value and looks
/// pressed; the other side shows when the node reports back.
class DSimpleButton : public DPanelControl {
public:
    enum class Look { OffIdle, OffPressed, OnIdle, OnPressed, Special };

    /// As an on or off string, this sends nothing: a radio button cannot be clicked off.
    static constexpr char kNoValue[] = "NULL";

    DSimpleButton(const std::string& name, DPanelResourcePtr resource, int index);

    /// A string that is left empty is taken from the description.
    void SetOnString(const std::string& value) { mOnString = value; }
    void SetOffString(const std::string& value) { mOffString = value; }
    void SetSpecialString(const std::string& value) { mSpecialString = value; }

    virtual void SetState(Look state);
    virtual Look State() const { return mState; }

    /// Sends the value of the side that is not showing, as one edit.
    virtual void SendValue();

    /// A button is locked while its node is disabled, and then ignores presses and values.
    virtual void SetLocked(bool locked) { mLocked = locked; }
    virtual bool IsLocked() const { return mLocked; }

    /// Otherwise the value is sent by a release on the button.
    virtual void SetSendOnPress(bool onPress) { mSendsOnPress = onPress; }
    virtual bool SendsOnPress() const { return mSendsOnPress; }

    void Handle(const DMessagePtr& message) override;
    void TargetValueChanged(const DMessagePtr& notice) override;
    void AttachedToWindow() override;
    void Draw(const DRect& update) override;
    void MouseDown(DPoint point, int buttons) override;
    void MouseUp(DPoint point, int buttons) override;
    void TargetChanged() override;

private:
    int& FrameOf(Look state) { return mFrames[static_cast<size_t>(state)]; }
    bool IsOn() const { return mState == Look::OnIdle || mState == Look::OnPressed; }
    void ReadFrameTable();
    void ShowPressed(bool pressed);
    void EndPress();

    std::string mOnString;
    std::string mOffString;
    std::string mSpecialString;
    Look mState = Look::OffIdle;
    std::array<int, 5> mFrames{};
    DBitmap mFace;
    bool mPressed = false;
    bool mSendsOnPress = true;
    bool mLocked = false;
};

} // namespace marrowfen
