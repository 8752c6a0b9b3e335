/*
 * Draws a button's three frames and their masks from one line of a description. The line's look
 * option picks a painter and a shape. For each state MakeCommandButton copies the ground, has the
 * painter draw on it through a Face, and paints the shape in white on a black mask. The painters
 * keep no state of their own, and the order of the states is the order of the frames.
 */
#include "Controls.h"
#include "Scenery.h"

#include <cmath>

namespace marrowfen::skin {
namespace {

/// In the order of a button's frames.
enum class State { Off, Pressed, On };

constexpr double kTabRadius = 8, kCardRadius = 6;

/// What the painters of all looks work from.
struct Face {
    DCanvas& canvas;
    const DStatement& line;
    const Scheme& scheme;
    Rect box;
    // False for the pressed frame too, which is the off look with a shade over it.
    bool on;

    std::string Ink() const { return on ? "Ink" : line.Option("ink", scheme.text); }
    std::string KeyColour() const { return on ? line.Option("on", "Active") : line.Option("off", scheme.key); }

    void Caption(Point anchor, const TextStyle& style) const
    {
        // A centred caption may use the whole width, a left-aligned one only what lies right of
        // its anchor. In a box 60 wide, an anchor at 19 leaves 41, of which the text may take 39.
        const double room = style.align == Align::Centre ? box.width : box.width - anchor.x;
        const std::string text = on ? line.Option("ontext", line.Text(0)) : line.Text(0);
        if (canvas.TextWidth(text, style) > room - 2)
            line.Fail("the caption is too long for the button");
        canvas.Text(text, {anchor.x, DCanvas::Baseline(anchor.y, style)}, style);
    }
};

double RadiusOf(const DStatement& line)
{
    return line.NumberOption("radius", kKeyRadius);
}

void PaintKeyShape(DCanvas& canvas, const DStatement& line, const std::string& colour)
{
    canvas.Box(canvas.Bounds(), colour, RadiusOf(line));
}

void PaintTabShape(DCanvas& canvas, const DStatement&, const std::string& colour)
{
    canvas.Box(canvas.Bounds(), colour, kTabRadius, Corners::Top);
}

void PaintRoundShape(DCanvas& canvas, const DStatement&, const std::string& colour)
{
    canvas.Disc(canvas.Bounds().Centre(), canvas.Bounds().width / 2, colour);
}

// A caption, with a symbol before it if there is one.
void PaintKey(const Face& face)
{
    constexpr double kSymbolRoom = 15;
    const TextStyle style{face.Ink(), face.line.NumberOption("size", 11), "semibold", Align::Centre};
    Point centre = face.box.Centre();
    PaintKeyShape(face.canvas, face.line, face.KeyColour());
    if (face.line.Has("symbol")) {
        // With a caption 30 wide in a box 80 wide, the centre moves from 40 to 47, the text starts
        // at 32 and the symbol is centred at 22. The first text is measured in every state, so the
        // symbol stays put when ontext is shown.
        centre.x += std::floor(kSymbolRoom / 2);
        const double left = std::round(centre.x - face.canvas.TextWidth(face.line.Text(0), style) / 2);
        face.canvas.Symbol(face.line.Option("symbol"), {left - 10, centre.y}, face.Ink());
    }
    face.Caption(centre, style);
}

// The key keeps one colour whether on or off; the lamp tells the two apart.
void PaintLampKey(const Face& face)
{
    const double middle = face.box.Centre().y;
    PaintKeyShape(face.canvas, face.line, face.scheme.key);
    PaintLamp(face.canvas, {11, middle}, 3.5, face.on, face.scheme);
    face.Caption({19, middle}, {face.scheme.text, 10, "semibold"});
}

// A symbol over a caption. With `+bare` it has no key until it is on.
void PaintTool(const Face& face)
{
    const bool bare = face.line.Has("bare") && !face.on;
    const std::string ink = bare && !face.line.Has("dark") ? face.scheme.caption : face.Ink();
    // Without a key, the ground that the frame was copied from shows behind the symbol.
    if (!bare)
        PaintKeyShape(face.canvas, face.line, face.KeyColour());
    face.canvas.Symbol(face.line.Option("symbol"), {face.box.Centre().x, 12}, ink);
    face.Caption({face.box.Centre().x, 26}, {ink, 10, face.on ? "semibold" : "medium", Align::Centre});
}

void PaintTab(const Face& face)
{
    const double middle = face.box.Centre().y;
    PaintTabShape(face.canvas, face.line, face.on ? "Tray" : "Deck");
    face.canvas.Symbol(face.line.Option("symbol"), {21, middle}, face.on ? "Arc" : "Sage");
    face.Caption({35, middle}, {face.on ? "Ink" : "Chalk", 12, "semibold"});
}

// Record and Play: a big disc in a ring that lights up.
void PaintRound(const Face& face)
{
    const Point centre = face.box.Centre();
    const double radius = face.box.width / 2, ringWidth = face.on ? 3.5 : 2.5;
    const std::string ink = face.on ? face.line.Option("onink", "Ink") : face.Ink();
    const std::string ring = face.on ? face.line.Option("ring", face.scheme.arc) : face.scheme.track;
    // A stroke lies half on each side of its path, so this puts the ring's outer edge on the
    // button's edge, where the mask ends. At a width of 50 and on, the path has radius 23.25 and
    // the ring covers 21.5 to 25.
    face.canvas.Ring(centre, radius - ringWidth / 2, ring, ringWidth);
    face.canvas.Disc(centre, radius - 5, face.KeyColour());
    face.canvas.Symbol(face.line.Option("symbol"), {centre.x, centre.y - 9}, ink, 1.9);
    face.Caption({centre.x, centre.y + 11}, {ink, face.on ? 10.5 : 12, "bold", Align::Centre});
}

// One of a row of choices on a shared key, which the backdrop draws.
void PaintSegment(const Face& face)
{
    if (face.on)
        face.canvas.Box(face.box.Inset(2), "Deck", kKeyRadius - 1);
    face.Caption(face.box.Centre(), {face.on ? "Chalk" : "Ink", 10, "semibold", Align::Centre});
}

// A help topic: a symbol on a coloured tile, a caption and a summary.
void PaintCard(const Face& face)
{
    constexpr double kTileSide = 44, kMargin = 14, kTextLeft = kTileSide + 2 * kMargin;
    const Rect tile{kMargin, face.box.Centre().y - kTileSide / 2, kTileSide, kTileSide};
    face.canvas.Box(face.box, "Face", kCardRadius);
    face.canvas.Box(tile, face.line.Option("tile"), kTabRadius);
    face.canvas.Symbol(face.line.Option("symbol"), tile.Centre(), "Ink", 1.7);
    face.Caption({kTextLeft, tile.y + 4}, {"Ink", 13, "semibold"});
    // A card needs a second text. On a card 300 wide its area starts at 72 and is 214 wide, which
    // leaves the margin of 14 on the right.
    PaintParagraph(face.canvas, face.line, face.line.Text(1),
                   {kTextLeft, tile.y + 15, face.box.width - kTextLeft - kMargin, 30}, {"Caption", 11});
}

// Whatever is indented under the button's line.
void PaintPicture(const Face& face)
{
    // The state isn't looked at, so the off and on frames come out alike.
    PaintChildren(face.canvas, face.line);
}

// The shape serves both for the pressed shade and for the mask, so the two cover the same area. A
// look that names no shape gets the key's.
struct Look {
    void (*paint)(const Face&);
    void (*paintShape)(DCanvas&, const DStatement&, const std::string& colour) = PaintKeyShape;
};

const Look& LookOf(const DStatement& line)
{
    // Built once and kept, so the returned reference stays valid after the call.
    static const std::map<std::string, Look> looks{{"key", {PaintKey}},
                                                   {"lamp", {PaintLampKey}},
                                                   {"tool", {PaintTool}},
                                                   {"tab", {PaintTab, PaintTabShape}},
                                                   {"round", {PaintRound, PaintRoundShape}},
                                                   {"segment", {PaintSegment}},
                                                   {"card", {PaintCard}},
                                                   {"picture", {PaintPicture}}};
    const auto look = looks.find(line.Option("look", "key"));
    if (look == looks.end())
        line.Fail("there is no look called " + line.Option("look"));
    return look->second;
}

} // namespace

ControlArt MakeCommandButton(const DStatement& line, const DCanvas& ground)
{
    const Look& look = LookOf(line);
    ControlArt art;
    for (const State state : {State::Off, State::Pressed, State::On}) {
        // This reference holds only until the next frame is added, which may move the vector's
        // contents. The mask goes into another vector and doesn't disturb it.
        DCanvas& frame = AddFrame(art.visuals, ground);
        look.paint({frame, line, SchemeOf(line), frame.Bounds(), state == State::On});
        // Laid over the finished frame, caption included, so an opaque colour would hide the
        // caption.
        if (state == State::Pressed)
            look.paintShape(frame, line, line.Option("pressed", SchemeOf(line).shade));
        look.paintShape(AddMask(art, ground), line, "White");
    }
    return art;
}

ControlArt MakeButton(const DStatement& line, const DCanvas& ground)
{
    ControlArt art = MakeCommandButton(line, ground);
    art.keys = "\"StandardImageStates\":\"true\"\n";
    return art;
}

} // namespace marrowfen::skin
