/*
 * Builds controls for a panel, custom ones through a creator and the others through MakeControl,
 * which finds the description index and sets the target path. The adder then passes on its own
 * settings, and AddControl takes ownership and queues the control. No node is looked up here: the
 * path is only stored, and TargetChanged resolves it. By default a name that no description
 * carries still yields a control, made with kNoControl.
 */
#include "controls/DPanelView.h"

#include "controls/DCommandButton.h"
#include "controls/DControlCreator.h"
#include "controls/DIndicator.h"
#include "controls/DMeter.h"
#include "controls/DNestedPopupLabel.h"
#include "controls/DScalableSpinner.h"
#include "controls/DScrollKnob.h"
#include "controls/DSimpleButton.h"
#include "controls/DSwitchKnob.h"
#include "controls/icons/DIconButton.h"

namespace marrowfen {

// Control needs a constructor that takes name, resource and index, then the extras of its kind.
// The name serves twice, as the view's name and as the key to the description.
template <class Control, class... Extra>
std::unique_ptr<Control> DPanelView::MakeControl(const char* kind, const std::string& name, const std::string& path,
                                                 Extra&&... extra)
{
    // ControlIndex is virtual, so a subclass may choose the description by kind or path instead of
    // by name.
    auto control =
        std::make_unique<Control>(name, mResource, ControlIndex(kind, name, path), std::forward<Extra>(extra)...);
    control->SetTargetPath(path);
    return control;
}

void DPanelView::AddCommandButton(const std::string& name, const std::string& path, const std::string& command,
                                  bool actsOnPress)
{
    auto button = MakeControl<DCommandButton>("CommandButton", name, path);
    button->SetCommand(command, actsOnPress);
    // Comes last, because the move empties the pointer that the setters use.
    AddControl(std::move(button));
}

void DPanelView::AddButton(const std::string& name, const std::string& path, const std::string& on,
                           const std::string& off, bool actsOnPress)
{
    AddButtonWithString(name, path, on, off, "", actsOnPress);
}

void DPanelView::AddButtonWithString(const std::string& name, const std::string& path, const std::string& on,
                                     const std::string& off, const std::string& special, bool actsOnPress)
{
    auto button = MakeControl<DSimpleButton>("Button", name, path);
    button->SetOnString(on);
    button->SetOffString(off);
    button->SetSpecialString(special);
    button->SetSendOnPress(actsOnPress);
    AddControl(std::move(button));
}

void DPanelView::AddIconButton(const std::string& name, const std::string& path, bool placement)
{
    // Asks for the kind "Button" as AddButton does, so an override of ControlIndex cannot tell the
    // two apart by kind.
    auto button = MakeControl<DIconButton>("Button", name, path);
    button->SetInLayerPanel(placement);
    AddControl(std::move(button));
}

void DPanelView::AddIndicator(const std::string& name, const std::string& path, const std::string& on,
                              const std::string& off)
{
    auto indicator = MakeControl<DIndicator>("Indicator", name, path);
    indicator->SetOnString(on);
    indicator->SetOffString(off);
    AddControl(std::move(indicator));
}

void DPanelView::AddKnob(const std::string& name, const std::string& path)
{
    AddControl(MakeControl<DKnob>("Knob", name, path));
}

void DPanelView::AddSwitchKnob(const std::string& name, const std::string& path)
{
    AddControl(MakeControl<DSwitchKnob>("SwitchKnob", name, path));
}

void DPanelView::AddScrollKnob(const std::string& name, const std::string& path)
{
    // Shares the kind "Knob" with AddKnob, though the control is a DScrollKnob.
    AddControl(MakeControl<DScrollKnob>("Knob", name, path));
}

void DPanelView::AddLabel(const std::string& name, const std::string& path, bool editable, int maxLength)
{
    AddLabelWithText(name, path, editable, 0, "", maxLength);
}

void DPanelView::AddLabelWithText(const std::string& name, const std::string& path, bool editable, int editOptions,
                                  const std::string& nextView, int maxLength)
{
    auto label = MakeControl<DLabel>("Label", name, path, editOptions);
    label->SetMaxLength(maxLength);
    label->SetEditable(editable);
    label->SetNextView(nextView);
    // Applies the style as it is now; a later SetLabelFont does not come back to this label.
    ApplyLabelStyle(*label);
    AddControl(std::move(label));
}

void DPanelView::AddMeter(const std::string& name, const std::string& path)
{
    AddControl(MakeControl<DMeter>("Meter", name, path));
}

void DPanelView::AddMeterWithLevels(const std::string& name, const std::string& path, const std::vector<float>& levels,
                                    float rise, float fall)
{
    // Levels, rise and fall reach the constructor as the extras of MakeControl; AddMeter gives
    // none.
    AddControl(MakeControl<DMeter>("Meter", name, path, levels, rise, fall));
}

void DPanelView::AddTextListControl(const std::string& name, const std::string& path)
{
    auto label = MakeControl<DNestedPopupLabel>("TextListControl", name, path);
    ApplyLabelStyle(*label);
    AddControl(std::move(label));
}

void DPanelView::AddTextControl(const std::string& name, const std::string& path, char separator, bool tracksValue)
{
    // The same class serves AddTextListControl, but under another kind and without a separator or
    // value tracking being set.
    auto label = MakeControl<DNestedPopupLabel>("TextControl", name, path);
    ApplyLabelStyle(*label);
    label->SetMenuSeparator(separator);
    label->SetTracksValue(tracksValue);
    AddControl(std::move(label));
}

void DPanelView::AddSpinner(const std::string& name, const std::string& path, float step, float divisor)
{
    auto spinner = MakeControl<DScalableSpinner>("Spinner", name, path);
    spinner->SetStep(step);
    spinner->SetDivisor(divisor);
    // A spinner is a DLabel as well, and so takes the panel's label style.
    ApplyLabelStyle(*spinner);
    AddControl(std::move(spinner));
}

void DPanelView::ApplyLabelStyle(DLabel& label) const
{
    // The style holds the defaults from the header until SetLabelFont replaces it as a whole. A
    // size of -1 is passed on unchanged.
    label.SetAlignment(mLabelStyle.alignment);
    label.SetFontName(mLabelStyle.font);
    label.SetUpperCase(mLabelStyle.upperCase);
    label.SetFontSize(mLabelStyle.size);
    label.SetTextColor(mLabelStyle.color);
}

void DPanelView::AddCustomControl(const std::string& name, const std::string& path, const DControlCreator& creator)
{
    // The creator may return null, and then nothing is added. The index is looked up before the
    // creator runs, and may be kNoControl.
    if (auto control = creator.Create(name, mResource, ControlIndex("Custom", name, path))) {
        control->SetTargetPath(path);
        AddControl(std::move(control));
    }
}

} // namespace marrowfen
