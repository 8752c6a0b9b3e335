#pragma once

#include "windowing/graphics/DBitmap.h"
#include "windowing/graphics/DGraphicsContext.h"

namespace marrowfen {

/// An offscreen surface: drawn into as a graphics context, then drawn as a bitmap or read pixel by pixel.
/// Needs no display.
class DBitmapContext : public DBitmap, public DGraphicsContext {
public:
    /// A copy of `source`; a grey one reads as the brightness of the source laid over black.
    DBitmapContext(const DBitmap& source, bool grey);
    /// A transparent surface of a size in pixels. Every surface suits every context, so `compatible` may be null.
    DBitmapContext(int width, int height, const std::shared_ptr<DGraphicsContext>& compatible = nullptr,
                   DPoint scale = {1, 1});
    ~DBitmapContext() override;

    /// Premultiplied, or (g, g, g, 255) from a grey copy. Outside the surface it is (0, 0, 0, 0).
    DColor GetPixel(int x, int y) const;

private:
    std::unique_ptr<DPlatformContext> mSurface;
    bool mGrey = false;
};

} // namespace marrowfen
