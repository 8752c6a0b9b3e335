/*
 * Checks the skin's own archives for mistakes in the artwork: controls that overlap or stick out,
 * frames of the wrong size, missing backdrops and panels that do not add up to the window. The
 * helpers reduce a panel to boxes in pixels, and the tests compare those boxes within one panel or
 * across several. No window is opened.
 */
#include "controls/DPanelZipResource.h"
#include "foundation/files/DPath.h"
#include "windowing/graphics/DBitmap.h"

#include <gtest/gtest.h>

namespace marrowfen {
namespace {

struct Box {
    int64_t left = 0, top = 0, width = 0, height = 0;

    // Right and Bottom are the first coordinates outside the box. With strict comparisons, boxes
    // that merely touch do not overlap: one from 0 to 10 and one starting at 10 are apart.
    int64_t Right() const { return left + width; }
    int64_t Bottom() const { return top + height; }
    bool Overlaps(const Box& other) const
    {
        return left < other.Right() && other.left < Right() && top < other.Bottom() && other.top < Bottom();
    }
};

DPanelResourcePtr LoadPanel(const std::string& name)
{
    return DPanelZipResource::Load(DPath::ResourcesFolder() + "1024/" + name + ".zip");
}

// A number without a picture leaves the bitmap empty and gives a box of size zero, which is why
// the tests check for a size above zero.
Box BackdropBox(DPanelResource& panel, int number = 1)
{
    DBitmap backdrop;
    panel.LoadBackdrop(backdrop, number);
    return {0, 0, backdrop.Width(), backdrop.Height()};
}

std::map<std::string, Box> ControlBoxes(DPanelResource& panel)
{
    std::map<std::string, Box> boxes;
    for (int index = 0; index < panel.ControlCount(); ++index) {
        // A fresh message for each control, since descriptions are merged into what is there and
        // an old value could hide a missing one.
        const DMessagePtr description = MakeMessage();
        panel.ControlDescription(index, description);
        std::string name;
        Box box;
        // Reading stops at the first key that is missing. The failure is reported, but the loop
        // goes on with zeros in the fields not reached.
        EXPECT_TRUE(description->GetString("Name", name) && description->GetInt64("boundsleft", box.left) &&
                    description->GetInt64("boundstop", box.top) && description->GetInt64("boundswidth", box.width) &&
                    description->GetInt64("boundsheight", box.height));
        boxes[name] = box;
    }
    return boxes;
}

class SkinPanel : public testing::TestWithParam<const char*> {};

TEST_P(SkinPanel, ControlsLieInsideThePanelAndApart)
{
    const DPanelResourcePtr panel = LoadPanel(GetParam());
    const Box backdrop = BackdropBox(*panel);
    // Without a backdrop the bounds check would blame the controls, so the test ends here instead.
    ASSERT_GT(backdrop.width, 0);

    const auto boxes = ControlBoxes(*panel);
    for (const auto& [name, box] : boxes) {
        EXPECT_TRUE(box.left >= 0 && box.top >= 0 && box.Right() <= backdrop.width && box.Bottom() <= backdrop.height)
            << name << " leaves its panel";
        // Comparing names visits a pair once and keeps a box from being compared with itself.
        for (const auto& [otherName, other] : boxes)
            EXPECT_FALSE(name < otherName && box.Overlaps(other)) << name << " covers " << otherName;
    }
}

// A description paired with another control's folder shows up here as frames of the wrong size.
TEST_P(SkinPanel, EveryFrameHasItsControlsSize)
{
    const DPanelResourcePtr panel = LoadPanel(GetParam());
    for (const auto& [name, box] : ControlBoxes(*panel)) {
        // The map is sorted by name, so its order says nothing about the index in the archive.
        const int index = panel->IndexOfControl(name);
        EXPECT_GT(panel->FrameCount(index, ImageKind::Visual), 0) << name;
        // Masks and special images are optional, and the inner loop then does not run; visual
        // frames are required by the check above.
        for (const ImageKind kind : {ImageKind::Mask, ImageKind::Special, ImageKind::Visual}) {
            for (int frame = 0; frame < panel->FrameCount(index, kind); ++frame) {
                DBitmap image;
                panel->LoadFrame(index, kind, frame, image);
                // Ends the test at the first wrong frame, so one badly sized control does not
                // produce a failure for each of its frames.
                ASSERT_TRUE(image.Width() == box.width && image.Height() == box.height) << name << ", frame " << frame;
            }
        }
    }
}

// A panel is checked only if it is listed here. Its name also becomes part of the test's name,
// where GoogleTest accepts only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(All, SkinPanel,
                         testing::Values("backuppreset", "brisle", "drummer", "effects_presets", "gorsan", "help",
                                         "holdfast", "input_monitor_closed", "input_monitor_open", "metronome",
                                         "rewire", "rexplayer", "riff_layer", "riff_layer_message", "riff_list",
                                         "riff_recorder", "riffbrick", "selector_bar", "selector_button", "song",
                                         "song_layers", "tapfold", "tonewell", "vastmere", "whorlan"),
                         [](const auto& panel) { return std::string(panel.param); });

TEST(Skin, PanelsHaveEveryBackdropThatIsShown)
{
    // The number is the last backdrop tried for that panel. The first entry spells out the pair so
    // that the bare braces after it can take its type.
    for (const auto& [name, last] : {std::pair{"song", 3}, {"song_layers", 2}, {"riff_layer", 3}, {"help", 10}})
        EXPECT_GT(BackdropBox(*LoadPanel(name), last).height, 0) << name;
}

TEST(Skin, PanelsFitTogether)
{
    const auto size = [](const char* name) { return BackdropBox(*LoadPanel(name)); };
    int64_t windowHeight = 0;
    for (const char* name : {"song", "riff_list", "riff_recorder", "input_monitor_closed"}) {
        EXPECT_EQ(size(name).width, 1024) << name;
        windowHeight += size(name).height;
    }
    // The four panels stacked from top to bottom fill a window of 1024 by 688 exactly.
    EXPECT_EQ(windowHeight, 688);

    // The backing view is the tallest: an instrument over an effect, each with its tabs and presets.
    const Box screen = ControlBoxes(*LoadPanel("riff_recorder")).at("LayerView");
    const Box backing = size("backuppreset"), effects = size("effects_presets");
    // The tab bar counts twice, once above the instrument and once above the effect.
    EXPECT_LE(2 * size("selector_bar").height + backing.height + effects.height, screen.height);
    // A panel and its presets must fill the width of the view without a gap and have the same
    // height.
    const auto expectBeside = [&](const Box& presets, std::initializer_list<const char*> names) {
        for (const char* name : names)
            EXPECT_TRUE(presets.width + size(name).width == screen.width && size(name).height == presets.height)
                << name;
    };
    expectBeside(backing, {"drummer", "metronome", "rewire", "rexplayer"});
    expectBeside(effects, {"brisle", "gorsan", "holdfast", "tapfold", "tonewell", "vastmere", "whorlan"});
}

// These pictures lie outside the panel archives and are loaded by path, so the tests above do not
// notice when one is missing.
TEST(Skin, LoosePicturesLoad)
{
    for (const char* name : {"riff_recorder_wallpaper.png", "riff_timeline_wallpaper.png", "draglayer.png",
                             "LayerIcons/Guitar_Rhythm.png", "main.dat?riffbrickcolorgrid.bmp"})
        EXPECT_TRUE(DBitmap(DPath::ResourcesFolder() + name).IsValid()) << name;
}

} // namespace
} // namespace marrowfen
