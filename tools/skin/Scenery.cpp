/*
 * Paints the lines of a description that are not controls, and holds the wells, lamps, paragraphs
 * and colour schemes that the control makers share with them. PaintScenery picks a painter by the
 * line's kind, and PaintChildren does so for each line of a block in order, so later lines cover
 * earlier ones. Painters get their place and colours from the line itself, and many take their
 * defaults from the scheme that its `dark` flag selects.
 */
#include "Scenery.h"

#include <cmath>
#include <sstream>

namespace marrowfen::skin {
namespace {

// The names are matched by position, so both schemes must follow the order of the fields in
// Scheme.
const Scheme kLight{"Ink", "Caption", "Ink", "Key", "Track", "Arc", "Deck", "Chalk", "Rim", "Black/18"};
// A pressed key on the chassis lightens, since the program darkens whatever is disabled.
const Scheme kDark{"Chalk", "Sage", "Sage", "DarkKey", "DarkTrack", "Active", "Chalk", "Ink", "Sage", "White/22"};

constexpr double kFaceRadius = 6;
constexpr double kLineSpacing = 1.36;

Corners CornersOf(const DStatement& line)
{
    // With both flags, top wins.
    return line.Has("top") ? Corners::Top : line.Has("bottom") ? Corners::Bottom : Corners::All;
}

TextStyle StyleOf(const DStatement& line, const TextStyle& base)
{
    // Alignment comes from the flags alone, with centre before right. The one in `base` is
    // ignored, while its tracking is kept and cannot be changed by the line.
    const Align align = line.Has("centre") ? Align::Centre : line.Has("right") ? Align::Right : Align::Left;
    return {line.Option("colour", base.colour), line.NumberOption("size", base.size), line.Option("font", base.font),
            align, base.tracking};
}

void PaintFill(DCanvas& canvas, const DStatement& line)
{
    // This covers the whole canvas, so it belongs before the other lines.
    canvas.Box(canvas.Bounds(), line.Word(0));
}

void PaintBox(DCanvas& canvas, const DStatement& line)
{
    canvas.Box(line.Box(), line.Word(0), line.NumberOption("radius", 0), CornersOf(line));
}

void PaintOutline(DCanvas& canvas, const DStatement& line)
{
    canvas.Outline(line.Box(), line.Word(0), line.NumberOption("radius", 0), line.NumberOption("width", 1));
}

void PaintSurround(DCanvas& canvas, const DStatement& line)
{
    canvas.Surround(line.Box(), line.Word(0), line.NumberOption("radius", 0));
}

void PaintDisc(DCanvas& canvas, const DStatement& line)
{
    canvas.Disc(line.Place(), line.Number(2), line.Word(0));
}

void PaintSymbol(DCanvas& canvas, const DStatement& line)
{
    canvas.Symbol(line.Word(0), line.Place(), line.Word(1), line.NumberOption("scale", 1));
}

void PaintText(DCanvas& canvas, const DStatement& line)
{
    canvas.Text(line.Text(0), line.Place(), StyleOf(line, {SchemeOf(line).caption}));
}

void PaintHeading(DCanvas& canvas, const DStatement& line)
{
    // Align::Left only fills the place before the tracking of 0.8, since StyleOf sets the
    // alignment anew.
    canvas.Text(line.Text(0), line.Place(), StyleOf(line, {SchemeOf(line).heading, 10, "bold", Align::Left, 0.8}));
}

void PaintTitle(DCanvas& canvas, const DStatement& line)
{
    canvas.Text(line.Text(0), line.Place(), StyleOf(line, {SchemeOf(line).text, 12, "semibold"}));
}

void PaintFreeParagraph(DCanvas& canvas, const DStatement& line)
{
    PaintParagraph(canvas, line, line.Text(0), line.Box(), StyleOf(line, {SchemeOf(line).caption}));
}

void PaintDivider(DCanvas& canvas, const DStatement& line)
{
    canvas.Box({line.Place().x, line.Place().y, 1, line.Number(2)}, "Track");
}

void PaintEmptyWell(DCanvas& canvas, const DStatement& line)
{
    PaintWell(canvas, line.Box(), "Well");
}

void PaintFixedLamp(DCanvas& canvas, const DStatement& line)
{
    PaintLamp(canvas, line.Place(), 3.5, line.Has("lit"), SchemeOf(line));
}

// The face of an effect or a backing instrument, with its name running up a coloured stripe.
void PaintPlate(DCanvas& canvas, const DStatement& line)
{
    constexpr double kGapBelow = 4, kStripeWidth = 24;
    // The face stops 4 pixels above the canvas's bottom edge, so 100 gives 96, and the strip below
    // stays in the colour of the tray.
    const Rect face{0, 0, canvas.Bounds().width, canvas.Bounds().height - kGapBelow};
    const TextStyle style{"Ink", 11, "bold", Align::Centre, 1.2};
    // The tray goes first, because it also shows behind the rounded corners.
    canvas.Box(canvas.Bounds(), "Tray");
    canvas.Box({kStripeWidth, 0, face.width - kStripeWidth, face.height}, "Face", kFaceRadius, Corners::Right);
    canvas.Box({0, 0, kStripeWidth, face.height}, line.Word(0), kFaceRadius, Corners::Left);
    // Turned to run upwards, the letters have their tops to the left, so the baseline is an x
    // here: it centres the text across the stripe, and y centres it along the face.
    canvas.Text(line.Text(0), {DCanvas::Baseline(kStripeWidth / 2, style), face.Centre().y}, style, -90);
}

void PaintFretboard(DCanvas& canvas, const DStatement& line)
{
    constexpr int kStrings = 6, kFrets = 18, kOctave = 12;
    const Rect box = line.Box();
    const std::string& colour = line.Word(0);
    // This is the part of a string's length that lies between the nut and a fret: 0 at the nut and
    // a half at fret 12.
    const auto fromNut = [](int fret) { return 1 - std::exp2(-static_cast<double>(fret) / kOctave); };
    // Dividing by the last fret's share stretches the neck to fill the box, so fret 18 is on the
    // right edge and fret 12 at about 0.77 of the width. Rounding keeps the thin lines on whole
    // pixels.
    const auto fretX = [&](int fret) { return std::round(box.x + box.width * fromNut(fret) / fromNut(kFrets)); };
    const auto inlay = [&](int fret, double height) {
        // A dot sits midway between its fret and the one before, so the fret must be 1 or more.
        canvas.Disc({(fretX(fret - 1) + fretX(fret)) / 2, box.y + box.height * height + 0.5}, 2, colour);
    };

    // Six strings have five gaps, so the first lies on the top edge and the last on the bottom
    // one. The extra pixel of width reaches across the line of the last fret.
    for (int string = 0; string < kStrings; ++string)
        canvas.Box({box.x, box.y + std::round(box.height * string / (kStrings - 1)), box.width + 1, 1}, colour);
    // Fret 0 is the nut and is drawn thicker.
    for (int fret = 0; fret <= kFrets; ++fret)
        canvas.Box({fretX(fret), box.y, fret == 0 ? 3.0 : 1.0, box.height}, colour);
    for (const int fret : {3, 5, 7, 9, 15, 17})
        inlay(fret, 0.5);
    inlay(kOctave, 0.3);
    inlay(kOctave, 0.7);
}

// A sound dying away, as a row of bars. `decay` is how many times it halves on the way.
void PaintWave(DCanvas& canvas, const DStatement& line)
{
    constexpr double kPitch = 4, kBarWidth = 2;
    const Rect box = line.Box();
    // A bar is painted only if it fits whole: a width of 10 holds bars at 0, 4 and 8.
    for (double x = 0; x + kBarWidth <= box.width; x += kPitch) {
        // The ripple stays between 0.4 and 1 and starts at 1, so without decay no bar is taller
        // than the box, provided the box is at least as high as a bar is wide.
        const double ripple = 0.7 + 0.2 * std::cos(x * 0.47) + 0.1 * std::cos(x * 0.19);
        // With a decay of 3 the level is down to an eighth at the right edge, before the ripple.
        const double level = ripple * std::exp2(-line.NumberOption("decay", 0) * x / box.width);
        // Quiet bars shrink to round dots and never vanish.
        const double height = std::max(kBarWidth, box.height * level);
        canvas.Box({box.x + x, box.Centre().y - height / 2, kBarWidth, height}, line.Word(0), kBarWidth / 2);
    }
}

// The articles of a help page, on cards in two rows of three.
void PaintArticles(DCanvas& canvas, const DStatement& line)
{
    constexpr int kColumns = 3, kRows = 2;
    constexpr double kGap = 8, kMargin = 14, kHeadingHeight = 34;
    const Rect area = line.Box();
    // The last card needs no gap after it, so one is added before dividing. A width of 616 gives a
    // step of 208 and cards of 200, and three cards with two gaps fill it exactly.
    const double width = std::floor((area.width + kGap) / kColumns), height = std::floor((area.height + kGap) / kRows);
    if (line.Children().size() > kColumns * kRows)
        line.Fail("there are more articles than cards");

    int index = 0;
    for (const DStatement& article : line.Children()) {
        // The column is worked out before the index moves on, so the increment has to stay in the
        // row's part. Index 4 is the second card of the second row.
        const int column = index % kColumns, row = index++ / kColumns;
        const Rect card{area.x + column * width, area.y + row * height, width - kGap, height - kGap};
        canvas.Box(card, "Face", kFaceRadius);
        canvas.Symbol(article.Word(0), {card.x + kMargin + 6, card.y + 20}, "Arc");
        canvas.Text(article.Text(0), {card.x + kMargin + 20, card.y + 25}, {"Ink", 14, "semibold"});
        const Rect body{card.x + kMargin, card.y + kHeadingHeight, card.width - 2 * kMargin,
                        card.height - kHeadingHeight - kGap};
        // The article is passed as the line, so a text that is too long is reported at the article
        // and not at the whole block.
        PaintParagraph(canvas, article, article.Text(1), body, {"Caption", 13, "medium"});
    }
}

} // namespace

const Scheme& SchemeOf(const DStatement& line)
{
    // Both schemes last as long as the program, so callers can hold on to the reference.
    return line.Has("dark") ? kDark : kLight;
}

void PaintScenery(DCanvas& canvas, const DStatement& line)
{
    static const std::map<std::string, void (*)(DCanvas&, const DStatement&)> painters{
        {"fill", PaintFill},           {"box", PaintBox},
        {"outline", PaintOutline},     {"surround", PaintSurround},
        {"disc", PaintDisc},           {"symbol", PaintSymbol},
        {"text", PaintText},           {"heading", PaintHeading},
        {"title", PaintTitle},         {"paragraph", PaintFreeParagraph},
        {"divider", PaintDivider},     {"well", PaintEmptyWell},
        {"lamp", PaintFixedLamp},      {"plate", PaintPlate},
        {"fretboard", PaintFretboard}, {"wave", PaintWave},
        {"articles", PaintArticles}};
    const auto painter = painters.find(line.Kind());
    // Controls are not in this table, so one placed inside a block ends here with an error.
    if (painter == painters.end())
        line.Fail("there is nothing called " + line.Kind() + " to paint here");
    painter->second(canvas, line);
}

void PaintChildren(DCanvas& canvas, const DStatement& block)
{
    for (const DStatement& line : block.Children())
        PaintScenery(canvas, line);
}

void PaintParagraph(DCanvas& canvas, const DStatement& line, const std::string& text, const Rect& box,
                    const TextStyle& style)
{
    std::vector<std::string> rows;
    // Reading word by word turns any run of spaces or line breaks into a single space.
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        // Each row takes words for as long as they fit. A word that is wider than the box still
        // gets a row of its own, and an empty text gives no rows.
        if (!rows.empty() && canvas.TextWidth(rows.back() + " " + word, style) <= box.width)
            rows.back() += " " + word;
        else
            rows.push_back(word);
    }

    double baseline = box.y + style.size;
    for (const std::string& row : rows) {
        // Only the baseline has to be inside the box. At size 13 rows are 18 apart, so a box 60
        // high takes baselines at 13, 31 and 49 and refuses a fourth row at 67.
        if (baseline > box.Bottom())
            line.Fail("the text is too long for its place");
        canvas.Text(row, {box.x, baseline}, style);
        baseline += std::round(style.size * kLineSpacing);
    }
}

void PaintWell(DCanvas& canvas, const Rect& box, const std::string& colour)
{
    // The fill stops half a pixel inside the box, and the outline is painted over its edge
    // afterwards.
    canvas.Box(box.Inset(0.5), colour, kKeyRadius);
    canvas.Outline(box, "Line", kKeyRadius, 1);
}

void PaintLamp(DCanvas& canvas, Point centre, double radius, bool lit, const Scheme& scheme)
{
    // An unlit lamp is just its ring, with the ground showing through. The ring comes second so
    // that the disc doesn't cover it.
    if (lit)
        canvas.Disc(centre, radius, "Active");
    canvas.Ring(centre, radius, lit ? scheme.arc : scheme.lampRim, 1.2);
}

} // namespace marrowfen::skin
