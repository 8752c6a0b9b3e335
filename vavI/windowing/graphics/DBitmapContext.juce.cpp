/*
 * Builds an offscreen surface whose pixels are at once a bitmap and the target of a graphics
 * context. The copying constructor delegates to the sizing one and then draws the source at scale
 * 1, pixel for pixel. A grey copy keeps its colours in memory; they are turned into brightness as
 * GetPixel reads them.
 */
#include "windowing/graphics/DBitmapContext.h"

#include "foundation/DException.h"
#include "windowing/graphics/Graphics.juce.h"

namespace marrowfen {

namespace {

// 134,217,728 pixels, or 512 MiB at four bytes each. 16384 by 8192 just passes, and one more
// column throws.
constexpr int64_t kMostPixels = int64_t{1} << 27;

} // namespace

DBitmapContext::DBitmapContext(const DBitmap& source, bool grey) : DBitmapContext(source.Width(), source.Height())
{
    mGrey = grey;
    DrawBitmapAt(source, 0, 0);
}

DBitmapContext::DBitmapContext(int width, int height, const std::shared_ptr<DGraphicsContext>&, DPoint scale)
{
    if (int64_t{width} * height > kMostPixels)
        throw DException("Problem when trying to create bitmap context.");

    // A view that has no room yet still gets a surface to draw into.
    const juce::Image image(juce::Image::ARGB, std::max(width, 1), std::max(height, 1), true,
                            juce::SoftwareImageType());
    // A juce::Image is a handle to shared pixels, so what is drawn through mSurface shows up in
    // the adopted bitmap.
    Adopt(std::make_shared<DPlatformImage>(DPlatformImage{image, true}));
    mSurface = std::make_unique<DPlatformContext>(image);
    SetScale(scale);
    DGraphicsContext::AttachContext(mSurface.get());
}

// Defined here because the header only declares DPlatformContext, and the unique_ptr needs the
// full type to delete it.
DBitmapContext::~DBitmapContext() = default;

DColor DBitmapContext::GetPixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return {0, 0, 0, 0};
    const juce::Image::BitmapData data(GetImage()->pixels, x, y, 1, 1);
    const juce::PixelARGB pixel = data.pixelFormat == juce::Image::ARGB
                                      ? *reinterpret_cast<const juce::PixelARGB*>(data.data)
                                      : data.getPixelColour(0, 0).getPixelARGB();
    if (!mGrey)
        return {pixel.getRed(), pixel.getGreen(), pixel.getBlue(), pixel.getAlpha()};
    const uint8_t level = Brightness(pixel);
    return {level, level, level, 255};
}

} // namespace marrowfen
