#pragma once

#include "DCanvas.h"

namespace marrowfen::skin {

/// The corner radius of keys, wells and slots.
constexpr double kKeyRadius = 4;

/// The colours that depend on whether a thing stands on a light face or, with `+dark`, on the chassis.
struct Scheme {
    std::string text, caption, heading, key, track, arc, cap, pointer, lampRim, shade;
};

const Scheme& SchemeOf(const DStatement& line);

/// Paints a line that is not a control: a box, a text, a symbol and so on.
void PaintScenery(DCanvas& canvas, const DStatement& line);
/// Paints the lines indented under `block`.
void PaintChildren(DCanvas& canvas, const DStatement& block);

/// Breaks a text into lines that fit the box; fails rather than let it run over.
void PaintParagraph(DCanvas& canvas, const DStatement& line, const std::string& text, const Rect& box,
                    const TextStyle& style);
void PaintWell(DCanvas& canvas, const Rect& box, const std::string& colour);
void PaintLamp(DCanvas& canvas, Point centre, double radius, bool lit, const Scheme& scheme);

} // namespace marrowfen::skin
