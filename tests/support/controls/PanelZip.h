#pragma once

#include "controls/DPanelResource.h"
#include "foundation/Geometry.h"

#include <string>
#include <utility>
#include <vector>

namespace marrowfen::test {

/// One control of a test panel. Its frames are plain colours, so a pixel tells which of them is shown.
struct ControlArt {
    std::string name;
    /// In pixels of the backdrop.
    DRect bounds;
    int visualFrames = 3;
    /// Further lines of its description, as meta text.
    std::string description = {};
    /// The width in pixels of the black rim of its mask; negative for no mask.
    int maskRim = 0;
    int specialFrames = 0;
};

inline constexpr DRect kTestPanelPixels{0, 0, 400, 300};

DColor FrameColor(int frame, ImageKind kind = ImageKind::Visual);

/// Backdrop 1 has the size of kTestPanelPixels, and backdrop 2 is half as high.
DColor BackdropColor(int number);

/// The bytes of an image file: one colour inside a black rim.
std::string MakeImage(int width, int height, DColor color, int rim = 0);

using ZipEntries = std::vector<std::pair<std::string, std::string>>;

/// These two write into a scratch folder, and give the path. Entries keep their order.
std::string WriteZip(const ZipEntries& entries);
std::string WritePanelZip(const std::vector<ControlArt>& controls);

} // namespace marrowfen::test
