/*
 * Turns a panel's description into the files of its archive. All backdrops are painted first,
 * because each control is then drawn on a piece cut from the first of them and so continues the
 * scenery behind it. The table of makers decides both which lines become controls and which ones
 * the backdrops leave out.
 */
#include "Panel.h"

#include "Controls.h"
#include "Scenery.h"

#include <stdexcept>

namespace marrowfen::skin {
namespace {

// A kind added here is drawn as a control and kept out of the top level of the backdrop. A caption
// beside it needs a change in DrawBackdrop as well.
const std::map<std::string, ControlMaker> kControlMakers{
    {"button", MakeButton},       {"command", MakeCommandButton}, {"knob", MakeKnob}, {"scroll", MakeScrollKnob},
    {"switch", MakeSwitchKnob},   {"label", MakeLabel},           {"menu", MakeMenu}, {"meter", MakeMeter},
    {"indicator", MakeIndicator}, {"custom", MakeCustomControl}};

std::string FrameName(const std::string& folder, size_t index)
{
    const std::string digits = std::to_string(index);
    // Padding makes the sorted order of the names the order of the frames: 12 gives 0012.png,
    // after 0002.png. The index must stay below 10000, or the subtraction wraps around.
    return folder + "/" + std::string(4 - digits.size(), '0') + digits + ".png";
}

std::string BoundsKeys(const Rect& box)
{
    const auto key = [](const std::string& name, double value) {
        // The cast cuts fractions off, so 10.9 is written as 10.
        return "\"" + name + "\":" + std::to_string(static_cast<int>(value)) + "\n";
    };
    return key("boundsleft", box.x) + key("boundstop", box.y) + key("boundswidth", box.width) +
           key("boundsheight", box.height);
}

// Everything outside `backdrop` blocks, and the one block that is given.
DCanvas DrawBackdrop(const DTheme& theme, const std::vector<DStatement>& description, const DStatement* block)
{
    const DStatement& panel = description.front();
    // A block may set its own height, but the width is always the panel's.
    DCanvas canvas(theme, panel.Number(0), block ? block->NumberOption("height", panel.Number(1)) : panel.Number(1));
    for (const DStatement& line : description) {
        // Addresses are compared so that just the given block matches and its siblings don't.
        // Lines are painted in the order of the description, with later ones on top.
        if (&line == block)
            PaintChildren(canvas, line);
        else if (line.Kind() == "knob" || line.Kind() == "scroll")
            PaintKnobCaption(canvas, line);
        else if (&line != &panel && line.Kind() != "backdrop" && !kControlMakers.contains(line.Kind()))
            PaintScenery(canvas, line);
    }
    return canvas;
}

std::vector<DCanvas> DrawBackdrops(const DTheme& theme, const std::vector<DStatement>& description)
{
    std::vector<DCanvas> backdrops;
    for (const DStatement& line : description)
        if (line.Kind() == "backdrop")
            backdrops.push_back(DrawBackdrop(theme, description, &line));
    // A panel without blocks still gets one backdrop, so callers may use the first without
    // checking.
    if (backdrops.empty())
        backdrops.push_back(DrawBackdrop(theme, description, nullptr));
    return backdrops;
}

void AddFrames(Entries& entries, const std::string& folder, const std::vector<DCanvas>& frames)
{
    for (size_t i = 0; i < frames.size(); ++i)
        entries[FrameName(folder, i)] = frames[i].Png();
}

void AddControl(Entries& entries, const DStatement& line, const DCanvas& backdrop)
{
    const std::string& name = line.Word(0);
    // The name becomes a path in the archive, and these rules keep it apart from the backdrop's
    // own entries and from the files of other controls.
    if (name.starts_with("backdrop") || name.find_first_of("./") != std::string::npos)
        line.Fail("a control's name has no dot or slash, and does not begin with backdrop");

    // The lookup cannot miss, since DrawPanel sends only lines whose kind is in the table.
    const ControlArt art = kControlMakers.at(line.Kind())(line, backdrop.Crop(line.Box()));
    // This has to come before the frames: AddFrames overwrites what is there, so a second control
    // of the same name would mix its frames with the first one's.
    if (!entries.emplace(name + ".nfo", BoundsKeys(line.Box()) + art.keys).second)
        line.Fail("the panel already has a control named " + name);
    AddFrames(entries, name + "/mask", art.masks);
    AddFrames(entries, name + "/special", art.specials);
    AddFrames(entries, name + "/visual", art.visuals);
}

} // namespace

Entries DrawPanel(const DTheme& theme, const std::vector<DStatement>& description)
{
    // DrawBackdrop takes the first line as the panel's without checking, so it is checked here.
    if (description.empty() || description.front().Kind() != "panel")
        throw std::runtime_error("a panel's description begins with: panel WIDTH HEIGHT");

    const std::vector<DCanvas> backdrops = DrawBackdrops(theme, description);
    Entries entries{{"backdrop.nfo", BoundsKeys(backdrops.front().Bounds())}};
    // The first backdrop has a name of its own and the others are counted from 2, so the second is
    // backdrop/visual/0002.png.
    for (size_t i = 0; i < backdrops.size(); ++i)
        entries[i == 0 ? "backdrop.png" : FrameName("backdrop/visual", i + 1)] = backdrops[i].Png();
    for (const DStatement& line : description)
        if (kControlMakers.contains(line.Kind()))
            AddControl(entries, line, backdrops.front());
    return entries;
}

} // namespace marrowfen::skin
