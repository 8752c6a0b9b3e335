/*
 * Draws the controls that turn, and the captions that stand beside knobs on the backdrop. A
 * position from 0 to 1 becomes an angle through AngleAt, where 0 degrees points straight up, and
 * Dial derives all radii from the diameter. Plain and scroll knobs both start from MakeBareKnob
 * and differ in where the lit arc goes: into each frame, or into separate special frames.
 */
#include "Controls.h"
#include "Scenery.h"

#include <cmath>

namespace marrowfen::skin {
namespace {

// An even number of steps, so that one frame points straight up.
constexpr int kKnobSteps = 64;
constexpr int kScrollRangeSteps = 44;
constexpr double kFullSweep = 270;

// Position 0 is at -135 degrees, 0.5 at 0 and 1 at 135 with the full sweep.
double AngleAt(double position, double sweep = kFullSweep)
{
    return (position - 0.5) * sweep;
}

/// The measures of a knob, which all follow from its diameter.
struct Dial {
    Point centre;
    double diameter;

    double TrackWidth() const { return diameter < 40 ? 2.5 : 3; }
    // Half the track's width is taken off so that its outer edge meets the diameter: at 40 the
    // radius is 18.5 and the edge is at 20.
    double TrackRadius() const { return (diameter - TrackWidth()) / 2; }
    // The last term is the gap between track and cap. At 40 the track ends at 17 and the cap
    // begins at 15.
    double CapRadius() const { return diameter / 2 - TrackWidth() - (diameter < 48 ? 2 : 3); }

    void PaintArc(DCanvas& canvas, double from, double to, const std::string& colour) const
    {
        canvas.Arc(centre, TrackRadius(), AngleAt(from), AngleAt(to), colour, TrackWidth());
    }

    void PaintPointer(DCanvas& canvas, double angle, const Scheme& scheme) const
    {
        // At a diameter of 40 the pointer runs from 4.5 to 12.5 pixels from the centre.
        canvas.Line(OnCircle(centre, CapRadius() * 0.3, angle), OnCircle(centre, CapRadius() - 2.5, angle),
                    scheme.pointer, diameter < 56 ? 2 : 2.5);
    }
};

Dial DialOf(const DCanvas& ground)
{
    // Only the width sets the diameter, so a knob's box should be square.
    return {ground.Bounds().Centre(), ground.Bounds().width};
}

// The track, the cap and the pointer in every position.
ControlArt MakeBareKnob(const DStatement& line, const DCanvas& ground)
{
    const Scheme& scheme = SchemeOf(line);
    const Dial dial = DialOf(ground);
    // The track and cap are the same in each frame, so they are painted once on a copy that all
    // frames start from.
    DCanvas body = ground.Crop(ground.Bounds());
    dial.PaintArc(body, 0, 1, scheme.track);
    body.Disc(dial.centre, dial.CapRadius(), scheme.cap);

    ControlArt art;
    // Both ends are included, which makes 65 frames with frame 32 pointing up. The step is a
    // double so that the division below keeps its fraction.
    for (double step = 0; step <= kKnobSteps; ++step)
        dial.PaintPointer(AddFrame(art.visuals, body), AngleAt(step / kKnobSteps), scheme);
    AddMask(art, ground).Disc(dial.centre, dial.diameter / 2, "White");
    return art;
}

} // namespace

ControlArt MakeKnob(const DStatement& line, const DCanvas& ground)
{
    // A centred knob lights its arc from the top: frame 16 runs between 0.5 and 0.25, and frame 32
    // has an arc of no length.
    const double origin = line.Has("centred") ? 0.5 : 0;
    ControlArt art = MakeBareKnob(line, ground);
    // This counts along with the frames and relies on MakeBareKnob having added them from position
    // 0 to 1.
    double step = 0;
    for (DCanvas& frame : art.visuals)
        DialOf(ground).PaintArc(frame, origin, step++ / kKnobSteps, line.Option("arc", SchemeOf(line).arc));
    return art;
}

// The special frames light as much of the track as there is to scroll through.
ControlArt MakeScrollKnob(const DStatement& line, const DCanvas& ground)
{
    ControlArt art = MakeBareKnob(line, ground);
    // The key holds the number of steps, while the loop below paints one frame more, for step 0.
    art.keys = "\"SpecialFrameCount\":" + std::to_string(kScrollRangeSteps) + "\n";
    for (double step = 0; step <= kScrollRangeSteps; ++step) {
        // A special frame starts as a new canvas of the knob's size and not from the ground, so
        // that it carries nothing but the arc.
        DCanvas& frame = art.specials.emplace_back(ground.Theme(), ground.Bounds().width, ground.Bounds().height);
        if (step > 0)
            DialOf(ground).PaintArc(frame, 0, step / kScrollRangeSteps, SchemeOf(line).arc);
    }
    return art;
}

// A switch is dragged like a knob and not clicked, so it looks like one: a dot for each choice, and the
// choice's name underneath.
ControlArt MakeSwitchKnob(const DStatement& line, const DCanvas& ground)
{
    constexpr double kReadoutHeight = 18, kGap = 4, kDetentAngle = 45;
    const Scheme& scheme = SchemeOf(line);
    const Rect box = ground.Bounds();
    // The height alone decides the dial's size: a box 70 high gives a dial of 48, a gap of 4 and a
    // readout of 18.
    const double diameter = box.height - kReadoutHeight - kGap;
    const Dial dial{{box.Centre().x, diameter / 2}, diameter};
    const Rect readout{0, box.height - kReadoutHeight, box.width, kReadoutHeight};
    const size_t count = line.Texts().size();
    // With a single choice `last` would be 0, and angleOf would divide by it.
    if (count < 2)
        line.Fail("a switch needs two choices or more");
    const double last = static_cast<double>(count - 1);
    // The sweep grows with the number of choices, so that neighbours are always 45 degrees apart.
    // Three choices lie at -45, 0 and 45.
    const auto angleOf = [&](size_t choice) {
        return AngleAt(static_cast<double>(choice) / last, kDetentAngle * last);
    };

    ControlArt art;
    for (size_t choice = 0; choice < count; ++choice) {
        DCanvas& frame = AddFrame(art.visuals, ground);
        for (size_t detent = 0; detent < count; ++detent)
            frame.Disc(OnCircle(dial.centre, diameter / 2 - 2.5, angleOf(detent)), detent == choice ? 2.5 : 1.7,
                       detent == choice ? line.Option("arc", scheme.arc) : "Grip");
        // The cap is a pixel smaller than a knob's, which leaves more room for the ring of dots
        // around it.
        frame.Disc(dial.centre, dial.CapRadius() - 1, scheme.cap);
        dial.PaintPointer(frame, angleOf(choice), scheme);

        // The choice written exactly as "Off" gets quieter colours in its readout.
        const bool off = line.Text(choice) == "Off";
        const TextStyle style{off ? "Caption" : "Chalk", 10, "semibold", Align::Centre};
        frame.Box(readout, off ? "Key" : "Deck", kKeyRadius);
        frame.Text(line.Text(choice), {readout.Centre().x, DCanvas::Baseline(readout.Centre().y, style)}, style);

        // Each choice adds a mask along with its frame, and all of them have the same shape.
        DCanvas& mask = AddMask(art, ground);
        mask.Disc(dial.centre, diameter / 2, "White");
        mask.Box(readout, "White", kKeyRadius);
    }
    return art;
}

void PaintKnobCaption(DCanvas& backdrop, const DStatement& line)
{
    constexpr double kSideGap = 5;
    const Rect box = line.Box();
    const std::string side = line.Option("caption", "below");
    TextStyle style{SchemeOf(line).caption, 10, "medium", Align::Centre};
    // This is the place of a text centred on the knob. Above and below then replace only y, left
    // and right only x, so side captions stay level with the knob's middle.
    Point anchor{box.Centre().x, DCanvas::Baseline(box.Centre().y, style)};
    if (side == "below") {
        // This is a baseline and not the top of the text, so the distance includes the height of
        // the letters.
        anchor.y = box.Bottom() + (box.width < 40 ? 12 : 16);
    } else if (side == "above") {
        anchor.y = box.y - kSideGap;
    } else if (side == "left") {
        anchor.x = box.x - kSideGap;
        style.align = Align::Right;
    } else if (side == "right") {
        anchor.x = box.Right() + kSideGap;
        style.align = Align::Left;
    } else {
        line.Fail("a caption goes above, below, left or right");
    }
    backdrop.Text(line.Text(0), anchor, style);
}

} // namespace marrowfen::skin
