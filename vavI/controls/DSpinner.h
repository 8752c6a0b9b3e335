#pragma once

#include "controls/DLabel.h"

#include <cstdint>

namespace marrowfen {

/// Shows an integer parameter as a number. A vertical drag changes it in steps, or walks through a list of allowed
/// values; a double click lets the user type it.
///
/// So does a single click, since whoever types next means the box: a digit begins the typing, and until then, or the
/// next press anywhere, or Escape, its keys go nowhere else. Any other key greys the box for a moment, to show that it
/// is not being typed into.
class DSpinner : public DLabel {
public:
    DSpinner(const std::string& name, DPanelResourcePtr resource, int index);

    /// What one step of a drag adds to the value, and what a typed number is multiplied by.
    void SetStep(float step);

    /// What a DScalableSpinner divides the value by to show it.
    void SetDivisor(float divisor);

    /// Steps for each unit of movement. One mouse event never makes more than one.
    virtual void SetDragScale(float scale) { mDragScale = scale; }

    /// From then on the spinner gives only these values.
    virtual void SetValues(const std::vector<int64_t>& values);
    virtual std::vector<int64_t> Values() const { return mValues; }

    /// Sends one of the allowed values. Does nothing without a target, or beyond the list.
    virtual void SelectIndex(int64_t index);

    /// The allowed value that is nearest to the node's.
    virtual int64_t SelectedIndex() const { return mSelectedIndex; }

    /// Sends a typed number. The text changes when the node reports its new value.
    void SetText(const std::string& text) override;

    void TargetValueChanged(const DMessagePtr& notice) override;
    void AttachedToWindow() override;
    void MouseDoubleClick(DPoint point, int buttons) override;
    void MouseDown(DPoint point, int buttons) override;
    void MouseUp(DPoint point, int buttons) override;
    void MouseMoved(DPoint point, int buttons) override;
    void KeyDown(char key) override;
    void Timer() override;
    void TargetChanged() override;

protected:
    void ShowValue(const DMessage& notice, int divisor);
    int Divisor() const { return mDivisor; }

private:
    void HoldKeys(bool hold);
    void EndRefusal();
    void Step(int direction);
    void SendValue(int64_t value);
    int64_t NearestIndex(int64_t value) const;

    int mDivisor = 1;
    int mStep = 1;
    int64_t mMinimum = 0;
    int64_t mMaximum = 0;
    std::vector<int64_t> mValues;
    int64_t mSelectedIndex = 0;
    float mDragPosition = 0.0f; // A step is taken whenever its whole part changes.
    float mDragScale = 0.5f;
    bool mDragStepped = false;
    bool mHoldsKeys = false;
    /// While the box is greyed for a refused key; 0 otherwise.
    int mRefusalTicks = 0;
    bool mLookBeforeRefusal = false;
};

} // namespace marrowfen
