/*
 * Makes the frames and masks of the controls that show something: labels, menus, meters, lamps and
 * custom controls. Each maker gets the piece of backdrop under its control as `ground` and adds
 * its frames in the order of the states they stand for, so the order of the loops matters. Labels
 * and menus share MakeWell, which also marks out where their text goes.
 */
#include "Controls.h"
#include "Scenery.h"

#include <cmath>

namespace marrowfen::skin {
namespace {

constexpr int kMeterCells = 12;

// Left-aligned text stands on the bottom edge of its box and centred text is centred in it. A label that is
// given no font size takes the box's height.
Rect TextBoxOf(const DStatement& line, const Rect& well, double rightInset)
{
    const TextStyle style{.size = line.NumberOption("size", 12)};
    const double inset = line.NumberOption("inset", 8);
    const double middle = well.Centre().y;
    // The floor keeps centred text on whole pixels when the sum is odd.
    const double bottom = line.Has("left") ? DCanvas::Baseline(middle, style) : std::floor(middle + style.size / 2);
    // A centred size of 12 in a well of 100 by 20 gives a box at 8,4 that is 84 wide. A right
    // inset of 18 replaces the usual 8 and leaves 74.
    return {inset, bottom - style.size, well.width - inset - std::max(inset, rightInset), style.size};
}

// The second frame is shown while the label is disabled.
ControlArt MakeWell(const DStatement& line, const DCanvas& ground, double rightInset)
{
    ControlArt art;
    for (const char* colour : {"Well", "Track"})
        PaintWell(AddFrame(art.visuals, ground), ground.Bounds(), colour);
    // The mask is white over the text's box alone and not over the whole well.
    AddMask(art, ground).Box(TextBoxOf(line, ground.Bounds(), rightInset), "White");
    return art;
}

Rect CellOf(const Rect& area, int index)
{
    // Upright meters count their cells from the bottom, others from the left. A square area counts
    // as lying.
    const bool upright = area.height > area.width;
    const double length = upright ? area.height : area.width;
    // The last cell ends exactly at the end of the area, and what rounding the pitch up adds
    // becomes the gaps. A length of 47 gives a pitch of 4, cells of 3 and gaps of 1, so a length
    // one short of a multiple of 12 suits best.
    const double pitch = std::ceil(length / kMeterCells), size = length - pitch * (kMeterCells - 1);
    return upright ? Rect{area.x, area.Bottom() - size - index * pitch, area.width, size}
                   : Rect{area.x + index * pitch, area.y, size, area.height};
}

const char* LevelColour(int cell)
{
    // Cells 0 to 8 are Active, 9 and 10 Amber, and 11 Record.
    return cell == kMeterCells - 1 ? "Record" : cell >= kMeterCells - 3 ? "Amber" : "Active";
}

} // namespace

ControlArt MakeLabel(const DStatement& line, const DCanvas& ground)
{
    return MakeWell(line, ground, 0);
}

ControlArt MakeMenu(const DStatement& line, const DCanvas& ground)
{
    constexpr double kChevronRoom = 18;
    const Rect box = ground.Bounds();
    ControlArt art = MakeWell(line, ground, kChevronRoom);
    // Both frames need the chevron. It is centred 11 pixels from the right edge, inside the room
    // that the text's box leaves free.
    for (DCanvas& frame : art.visuals)
        frame.Symbol("chevron", {box.width - 11, box.Centre().y}, "Caption");
    return art;
}

ControlArt MakeMeter(const DStatement& line, const DCanvas& ground)
{
    const Rect box = ground.Bounds();
    const double left = line.NumberOption("left", 0), top = line.NumberOption("top", 0);
    const Rect area{left, top, box.width - 2 * left, box.height - 2 * top};
    ControlArt art;
    // There is one frame more than there are cells: frame 0 is all dark, and frame n has n cells
    // lit.
    for (int lit = 0; lit <= kMeterCells; ++lit) {
        DCanvas& frame = AddFrame(art.visuals, ground);
        for (int cell = 0; cell < kMeterCells; ++cell)
            frame.Box(CellOf(area, cell), cell < lit ? line.Option("on", LevelColour(cell)) : "DarkKey", 1);
    }
    return art;
}

ControlArt MakeIndicator(const DStatement& line, const DCanvas& ground)
{
    const Rect box = ground.Bounds();
    // These keys name frame 0 for off and frame 1 for on, so the loop below has to paint the unlit
    // lamp first.
    ControlArt art{"\"StartOffIdle\":0\n\"EndOffIdle\":0\n\"StartOnIdle\":1\n\"EndOnIdle\":1\n"};
    for (const bool lit : {false, true})
        PaintLamp(AddFrame(art.visuals, ground), box.Centre(), box.width / 2 - 1.5, lit, SchemeOf(line));
    return art;
}

ControlArt MakeCustomControl(const DStatement& line, const DCanvas& ground)
{
    ControlArt art;
    // Frames and masks are numbered separately, each by its order among the blocks of its own
    // kind.
    for (const DStatement& block : line.Children()) {
        if (block.Kind() == "frame")
            PaintChildren(AddFrame(art.visuals, ground), block);
        else if (block.Kind() == "mask")
            AddMask(art, ground).Box(block.Box(), "White");
        else
            block.Fail("a custom control is made of frame and mask lines");
    }
    // Even a control that draws everything itself takes its size from a frame.
    if (art.visuals.empty())
        AddFrame(art.visuals, ground);
    return art;
}

} // namespace marrowfen::skin
