#pragma once

#include "DCanvas.h"

namespace marrowfen::skin {

/// All that a panel's archive holds of one control, apart from its place.
struct ControlArt {
    /// Further lines of its description, as meta text.
    std::string keys;
    std::vector<DCanvas> visuals, masks, specials;
};

/// Each of these draws one kind of control. `ground` is the piece of backdrop under it: frames start from a copy
/// of that, which makes them opaque, so that a control can be redrawn without its panel.
using ControlMaker = ControlArt (*)(const DStatement& line, const DCanvas& ground);

ControlArt MakeButton(const DStatement& line, const DCanvas& ground);
ControlArt MakeCommandButton(const DStatement& line, const DCanvas& ground);

ControlArt MakeKnob(const DStatement& line, const DCanvas& ground);
ControlArt MakeScrollKnob(const DStatement& line, const DCanvas& ground);
ControlArt MakeSwitchKnob(const DStatement& line, const DCanvas& ground);

ControlArt MakeLabel(const DStatement& line, const DCanvas& ground);
ControlArt MakeMenu(const DStatement& line, const DCanvas& ground);
ControlArt MakeMeter(const DStatement& line, const DCanvas& ground);
ControlArt MakeIndicator(const DStatement& line, const DCanvas& ground);
ControlArt MakeCustomControl(const DStatement& line, const DCanvas& ground);

/// Paints a knob's caption beside it on the backdrop.
void PaintKnobCaption(DCanvas& backdrop, const DStatement& line);

/// Appends a copy of the ground to a list of frames, to be painted on.
inline DCanvas& AddFrame(std::vector<DCanvas>& frames, const DCanvas& ground)
{
    return frames.emplace_back(ground.Crop(ground.Bounds()));
}

/// Appends a black mask, on which the control's shape is to be painted in white.
inline DCanvas& AddMask(ControlArt& art, const DCanvas& ground)
{
    DCanvas& mask = AddFrame(art.masks, ground);
    mask.Box(mask.Bounds(), "Black");
    return mask;
}

} // namespace marrowfen::skin
