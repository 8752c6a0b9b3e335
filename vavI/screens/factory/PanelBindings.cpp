/*
 * Turns table rows into panel controls. A function for a kind of control returns an Adder, a
 * closure that holds a DPanelView method and its extra arguments. Nothing reaches the panel until
 * Bind or BindSeries calls that closure with the row's control name and path, in the order of the
 * table.
 */
#include "screens/factory/PanelBindings.h"

#include "foundation/parameters/ParameterKeys.h"
#include "riffs/DRiffBay.h"

namespace marrowfen::bindings {

namespace {

constexpr int kLongestLabel = 255;

// Replaces the first # only. The pattern must have one: without it find returns npos and replace
// throws std::out_of_range.
std::string Numbered(std::string pattern, int number)
{
    return pattern.replace(pattern.find('#'), 1, std::to_string(number));
}

// One of the panel's adders, with the arguments that follow the control's name and path.
template <class Operation, class... Arguments>
Adder Call(Operation add, Arguments... arguments)
{
    // Captures by value, since the closure outlives the call that made it.
    return [=](DPanelView& panel, const std::string& control, const std::string& path) {
        (panel.*add)(control, path, arguments...);
    };
}

} // namespace

void Bind(DPanelView& panel, std::initializer_list<Binding> table)
{
    for (const Binding& row : table)
        row.add(panel, row.control, row.path);
}

// With a count of 2, firstControl 1 and firstNode 0, a row of Gain# and layer#.gain gives Gain1 on
// layer0.gain and Gain2 on layer1.gain. A count of zero adds nothing.
void BindSeries(DPanelView& panel, Series series, std::initializer_list<Binding> table)
{
    for (const Binding& row : table)
        for (int i = 0; i < series.count; ++i)
            row.add(panel, Numbered(row.control, series.firstControl + i), Numbered(row.path, series.firstNode + i));
}

Adder Knob()
{
    return Call(&DPanelView::AddKnob);
}

Adder SwitchKnob()
{
    return Call(&DPanelView::AddSwitchKnob);
}

Adder ScrollKnob()
{
    return Call(&DPanelView::AddScrollKnob);
}

Adder Command(std::string command, Acts acts)
{
    return Call(&DPanelView::AddCommandButton, std::move(command), acts == Acts::OnPress);
}

Adder Button(std::string on, std::string off, Acts acts)
{
    return Call(&DPanelView::AddButton, std::move(on), std::move(off), acts == Acts::OnPress);
}

Adder Toggle(Acts acts)
{
    return Button(kSwitchOn, kSwitchOff, acts);
}

Adder Choice(std::string value)
{
    return Button(std::move(value), kNoValue);
}

Adder Icon(bool placement)
{
    return Call(&DPanelView::AddIconButton, placement);
}

Adder Indicator(std::string on, std::string off)
{
    return Call(&DPanelView::AddIndicator, std::move(on), std::move(off));
}

Adder Meter(MeterStyle style)
{
    // Only marks is moved from; rise and fall stay readable in whatever order the arguments are
    // evaluated.
    return Call(&DPanelView::AddMeterWithLevels, std::move(style.marks), style.rise, style.fall);
}

Adder LevelMeter()
{
    return Meter({{-60, -48, -36, -30, -24, -18, -12, -6, -3, -2, -1, 0}, 1.0f, 0.3f});
}

Adder Label()
{
    return Call(&DPanelView::AddLabel, false, kLongestLabel);
}

Adder TitleLabel()
{
    return Call(&DPanelView::AddLabel, true, static_cast<int>(DRiffBay::kLongestTitle));
}

Adder TextList()
{
    return Call(&DPanelView::AddTextListControl);
}

Adder Menu(char separator, bool tracksValue)
{
    return Call(&DPanelView::AddTextControl, separator, tracksValue);
}

Adder Spinner(float scale)
{
    return Call(&DPanelView::AddSpinner, scale, scale);
}

} // namespace marrowfen::bindings
