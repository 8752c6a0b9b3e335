#pragma once

#include "controls/Typing.h"

#include <string>

namespace marrowfen {

inline constexpr char kEllipsis[] = "...";

/// The text, or as much of it as fits with an ellipsis after it. `widthOf` measures a text as it will be drawn.
template <class Measure>
std::string CutToWidth(std::string text, float width, const Measure& widthOf)
{
    if (text.size() <= 2 || widthOf(text) <= width)
        return text;
    while (CharacterBefore(text, text.size()) > 0 && widthOf(text + kEllipsis) > width)
        text.resize(CharacterBefore(text, text.size()));
    return text + kEllipsis;
}

} // namespace marrowfen
