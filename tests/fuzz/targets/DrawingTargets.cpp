// Titles and names as the window draws them: a riff's block in the song timeline, its brick in the riff list.

#include "controls/FitText.h"
#include "foundation/StringUtilities.h"
#include "foundation/parameters/DControlStringNode.h"
#include "fuzz/targets/FuzzTarget.h"
#include "windowing/graphics/DBitmapContext.h"
#include "windowing/graphics/DFont.h"

namespace marrowfen::fuzz {

namespace {

/// A block of the song timeline and a brick, in pixels, at the sizes of the skin's fonts.
constexpr DRect kBlock{2, 3, 96, 24};
constexpr float kTitleFontSize = 17;
constexpr float kNameFontSize = 11;

void Draw(const std::string& text)
{
    DBitmapContext surface(160, 40, nullptr, {2, 2});
    DFont font;
    font.SetSize(kTitleFontSize);
    {
        // As the timeline draws a title: clipped to its block, and wider than it.
        const DScopedState clipped(surface, {.clip = true, .clipRect = kBlock.Inset(0, -kBlock.height)});
        surface.DrawStringCentered(text, kBlock, font, /*centerVertically=*/true);
        surface.DrawStringCentered(text, kBlock, font, /*centerVertically=*/false, kTextUpperCase);
    }
    font.SetSize(kNameFontSize);
    const std::string shown =
        CutToWidth(text, kBlock.width, [&](const std::string& part) { return surface.StringWidth(part, font); });
    Require(shown == text || surface.StringWidth(shown, font) <= kBlock.width || shown == kEllipsis,
            "a name that is cut fits its brick");
    surface.DrawString(shown, kBlock, font, kTextFromTop);
}

bool RunDrawnTitle(std::string_view input)
{
    const std::string text(input);
    Draw(text);
    DControlStringNode title("title", "");
    title.LimitLength(kLongestName);
    title.SetValue(text);
    Require(title.GetValue().size() <= kLongestName && text.starts_with(title.GetValue()),
            "a name from outside keeps its start, and no more than a window shows");
    Draw(title.GetValue());
    return !text.empty();
}

Inputs DrawnTitleSeeds()
{
    return {"Verse", "Chorus (take 2) with a title that is far too long for its block",
            "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"};
}

} // namespace

const FuzzTarget kDrawnTitle{"drawn_title", RunDrawnTitle, DrawnTitleSeeds};

} // namespace marrowfen::fuzz
