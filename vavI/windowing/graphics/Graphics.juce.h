#pragma once

#include "foundation/Geometry.h"

#include <juce_graphics/juce_graphics.h>

#include <string>

namespace marrowfen {

struct DPlatformImage {
    juce::Image pixels;
    /// The pixel format is not to be changed any more.
    bool settled = false;
};

struct DTextStyle {
    juce::Font font;
    float deviceSize = 0;
};

/// A surface and the path that is being built on it, in device pixels.
class DPlatformContext {
public:
    explicit DPlatformContext(juce::Graphics& borrowed) : graphics(borrowed) {}
    explicit DPlatformContext(const juce::Image& image)
        : mOwned(std::make_unique<juce::Graphics>(image)), graphics(*mOwned)
    {
    }

private:
    std::unique_ptr<juce::Graphics> mOwned;

public:
    juce::Graphics& graphics;
    juce::Path path;
};

inline juce::Colour ToJuce(DColor color)
{
    return {color.red, color.green, color.blue, color.alpha};
}

inline juce::Rectangle<float> ToJuce(const DRect& rect)
{
    return {rect.x, rect.y, rect.width, rect.height};
}

inline DRect FromJuce(juce::Rectangle<int> rect)
{
    const auto real = rect.toFloat();
    return {real.getX(), real.getY(), real.getWidth(), real.getHeight()};
}

/// Takes any bytes: what is not UTF-8 becomes '#'.
juce::String ToJuce(const std::string& text);

/// How bright a premultiplied pixel is, which is how bright it looks over black.
inline uint8_t Brightness(juce::PixelARGB pixel)
{
    return static_cast<uint8_t>((77 * pixel.getRed() + 150 * pixel.getGreen() + 29 * pixel.getBlue()) >> 8);
}

/// The font for one of our face names at an em size in pixels.
juce::Font MakeFont(const std::string& face, float emSize);

} // namespace marrowfen
