#pragma once

#include "windowing/platform/DPlatformDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace marrowfen {

/// One row of a dialog's table, as a component.
class DDialogWidget : public DPlatformControl {
public:
    static constexpr int kRowHeight = 28;

    /// What a widget can ask of its dialog.
    class Owner {
    public:
        virtual ~Owner() = default;
        virtual void Send(DCommandId command) = 0;
        virtual void PressDefaultButton() = 0;
    };

    static std::unique_ptr<DDialogWidget> Create(const DDialogControl& row, Owner& owner);

    const DDialogControl& Row() const { return mRow; }
    juce::Component& GetComponent() const { return *mComponent; }

    virtual int HeightFor(int /*width*/) const { return kRowHeight; }
    /// 0 for all the width there is.
    virtual int Width() const { return 0; }
    /// What the space bar does while the widget has the focus. False if it is the component's own business.
    virtual bool Press() { return false; }

    void SetEnabled(bool enabled) override { mComponent->setEnabled(enabled); }
    bool IsEnabled() const override { return mComponent->isEnabled(); }
    void Hide() override { mComponent->setVisible(false); }
    void Focus() override { mComponent->grabKeyboardFocus(); }
    DRect GetScreenBounds() const override;

protected:
    DDialogWidget(const DDialogControl& row, Owner& owner, juce::Component& component)
        : mRow(row), mOwner(owner), mComponent(&component)
    {
    }

    Owner& GetOwner() const { return mOwner; }
    void SendCommand() const { mOwner.Send(mRow.command); }

private:
    const DDialogControl mRow;
    Owner& mOwner;
    juce::Component* const mComponent;
};

} // namespace marrowfen
