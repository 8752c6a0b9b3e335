#pragma once

#include "controls/DControlCreator.h"
#include "controls/DPanelView.h"

#include <functional>
#include <initializer_list>

/// The vocabulary of the panel factory's tables. A row names a control of the panel's archive, the path of its node
/// (see DPanelView) and the kind of control to make:
///
///     Bind(*panel, {{"Gain", "gain.gain", Knob()}, {"Mute", "mute", Toggle()}});
namespace marrowfen::bindings {

using Adder = std::function<void(DPanelView& panel, const std::string& control, const std::string& path)>;

struct Binding {
    std::string control;
    std::string path;
    Adder add;
};

/// Adds the controls in order, with the panel's present label style.
void Bind(DPanelView& panel, std::initializer_list<Binding> table);

/// A row for each of several like controls. The number that stands for the "#" counts from `firstControl` in the
/// control's name and from `firstNode` in the path.
struct Series {
    int count;
    int firstControl;
    int firstNode;
};
void BindSeries(DPanelView& panel, Series series, std::initializer_list<Binding> table);

enum class Acts { OnPress, OnRelease };

struct MeterStyle {
    std::vector<float> marks; ///< In decibels.
    float rise;
    float fall;
};

/// The path of the panel's target itself.
inline constexpr char kPanelTarget[] = "";

Adder Knob();
Adder SwitchKnob();
Adder ScrollKnob();
Adder Command(std::string command, Acts acts);
/// Writes one value when it is switched on and the other when it is switched off.
Adder Button(std::string on, std::string off, Acts acts = Acts::OnPress);
/// Between "on" and "off".
Adder Toggle(Acts acts = Acts::OnPress);
/// One of a group that share a node: it only ever writes its own value.
Adder Choice(std::string value);
Adder Icon(bool placement);
Adder Indicator(std::string on, std::string off);
Adder Meter(MeterStyle style);
/// The twelve-cell meter of a layer or an input.
Adder LevelMeter();
Adder Label();
/// The editable name of a riff or a layer.
Adder TitleLabel();
Adder TextList();
/// A menu whose choices are split into submenus at the separator.
Adder Menu(char separator, bool tracksValue);
/// The node holds the number that is shown times the scale.
Adder Spinner(float scale);

template <class Control>
Adder Custom()
{
    return [](DPanelView& panel, const std::string& control, const std::string& path) {
        panel.AddCustomControl(control, path, DPanelControlCreator<Control>());
    };
}

// Label styles.
inline constexpr char kPanelFont[] = "Comsat NavyUnit";
inline constexpr DColor kLabelColor{0, 0, 0, 255};
inline constexpr float kSizeOfTextBox = -1.0f;

/// No choice holds a line feed, so the menu stays flat.
inline constexpr char kNoSubmenus = '\n';
/// The value of a state that a control never writes.
inline constexpr char kNoValue[] = "NULL";

} // namespace marrowfen::bindings
