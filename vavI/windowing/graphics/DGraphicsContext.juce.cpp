/*
 * Draws paths, rectangles, bitmaps and text on a borrowed JUCE surface. Each call converts its
 * logical coordinates to device pixels, takes colour, line width and smoothing from the top state,
 * and passes the result to JUCE. The path under construction lives in the surface's context, and
 * painting it clears it. Pushed states are matched by saved states of the JUCE graphics, which is
 * how a clip is undone. Text is measured and drawn with a style set up for the vertical scale, and
 * a detached context still sets up that style.
 */
#include "windowing/graphics/DGraphicsContext.h"

#include "foundation/DException.h"
#include "foundation/StringUtilities.h"
#include "windowing/graphics/DBitmap.h"
#include "windowing/graphics/DFont.h"
#include "windowing/graphics/Graphics.juce.h"

#include <cmath>

namespace marrowfen {

namespace {

/// In device pixels.
constexpr float kJoinTolerance = 0.1f;
constexpr float kShadeOpacity = 0.5f;
/// How far below the middle of its box a centred text stands, in ascents. Capitals look taller.
constexpr float kUpperCaseBaselineDrop = 0.4f;
constexpr float kBaselineDrop = 0.35f;

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. The limit keeps the cast in
// range, and leaves room for the difference of two results: 3e9 becomes 100,000,000.
int Round(float value)
{
    constexpr float kLimit = 1e8f;
    return std::isnan(value) ? 0 : static_cast<int>(std::lround(std::clamp(value, -kLimit, kLimit)));
}

// Size and position are rounded apart, so a size stays the same wherever it lands. A left edge of
// 10.4 with a width of 5.2 gives 10 and 5.
juce::Rectangle<int> RoundEach(const DRect& rect)
{
    return {Round(rect.x), Round(rect.y), Round(rect.width), Round(rect.height)};
}

// Rectangles that share an edge still share it after rounding. A left edge of 10.4 with a width of
// 5.2 ends at 15.6, so it runs from 10 to 16, a width of 6.
juce::Rectangle<int> RoundEdges(const DRect& rect)
{
    return juce::Rectangle<int>::leftTopRightBottom(Round(rect.x), Round(rect.y), Round(rect.Right()),
                                                    Round(rect.Bottom()));
}

/// JUCE always smooths edges, so hard ones are made by filling whole every pixel that a shape reaches well into.
/// The operations are those that `juce::EdgeTable` calls.
struct HardEdgeFiller {
    // Coverage runs up to 255, so a pixel is filled from just under a fifth: 47 leaves it alone
    // and 48 paints it whole.
    static constexpr int kLeastCoverage = 48;

    // The edge table calls this before the pixels of each row, and the other handlers rely on the
    // row it stores.
    void setEdgeTableYPos(int y) { row = y; }
    void handleEdgeTablePixel(int x, int coverage) { handleEdgeTableLine(x, 1, coverage); }
    void handleEdgeTablePixelFull(int x) { handleEdgeTableLineFull(x, 1); }
    void handleEdgeTableLineFull(int x, int width) { graphics.fillRect(x, row, width, 1); }
    void handleEdgeTableLine(int x, int width, int coverage)
    {
        if (coverage >= kLeastCoverage)
            handleEdgeTableLineFull(x, width);
    }

    juce::Graphics& graphics;
    int row = 0;
};

void Fill(juce::Graphics& graphics, const juce::Path& path, DColor color, bool antialias)
{
    graphics.setColour(ToJuce(color));
    if (antialias) {
        graphics.fillPath(path);
        return;
    }
    // Limits the edge table to the part of the shape that can show, so a huge path costs no more
    // than the clip area.
    const auto area = graphics.getClipBounds().getIntersection(path.getBounds().getSmallestIntegerContainer());
    if (area.isEmpty())
        return;
    HardEdgeFiller filler{graphics};
    juce::EdgeTable(area.expanded(1), path, {}).iterate(filler);
}

/// JUCE fills an open shape wrongly, so each gets its missing edge.
juce::Path Closed(const juce::Path& path)
{
    juce::Path closed;
    for (juce::Path::Iterator step(path); step.next();) {
        if (step.elementType == juce::Path::Iterator::startNewSubPath) {
            // Ends the previous part before a new one begins; on the still empty path it does
            // nothing. Lines from (0,0) to (10,0) to (10,10) thus gain the edge back to (0,0).
            // Close markers need no branch, as every part is closed anyway. The methods here build
            // paths from lines, rectangles and rounded rectangles, so quadratic curves have none
            // either.
            closed.closeSubPath();
            closed.startNewSubPath(step.x1, step.y1);
        } else if (step.elementType == juce::Path::Iterator::lineTo) {
            closed.lineTo(step.x1, step.y1);
        } else if (step.elementType == juce::Path::Iterator::cubicTo) {
            closed.cubicTo(step.x1, step.y1, step.x2, step.y2, step.x3, step.y3);
        }
    }
    closed.closeSubPath();
    return closed;
}

// Turns the line into the outline of its own area and fills that, so hard edges work for strokes
// too. Either cap reaches half the width past an open end: a line of width 2 from 0 to 10 covers
// -1 to 11.
void Stroke(juce::Graphics& graphics, const juce::Path& path, const DGraphicsState& state, float deviceWidth)
{
    const auto caps = state.roundCaps ? juce::PathStrokeType::rounded : juce::PathStrokeType::square;
    juce::Path outline;
    juce::PathStrokeType(deviceWidth, juce::PathStrokeType::mitered, caps).createStrokedPath(outline, path);
    Fill(graphics, outline, state.strokeColor, state.antialias);
}

// Gives a one-channel image for use as a stencil: white lets the colour through in full, black
// blocks it.
juce::Image BrightnessAsAlpha(const juce::Image& image)
{
    juce::Image mask(juce::Image::SingleChannel, image.getWidth(), image.getHeight(), false, juce::SoftwareImageType());
    const juce::Image::BitmapData from(image, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to(mask, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < from.height; ++y)
        for (int x = 0; x < from.width; ++x)
            *to.getPixelPointer(x, y) = Brightness(from.getPixelColour(x, y).getPixelARGB());
    return mask;
}

/// No surface shows more of one line than this many bytes, so the rest is neither measured nor laid out: a title of a
/// megabyte would otherwise cost a second of every paint.
constexpr size_t kLongestShownLine = 4096;

juce::String Shown(const std::string& text, bool upperCase)
{
    // The first cut bounds the copy before FirstBytes looks at the text, so the cost does not grow
    // with its length.
    const std::string line = FirstBytes(text.substr(0, kLongestShownLine + 4), kLongestShownLine);
    return ToJuce(upperCase ? ToUpper(line) : line);
}

/// Glyphs beyond the clip's right edge are not laid out: far enough along, their coordinates overflow the fixed point
/// in which JUCE fills shapes. The one that the edge cuts is drawn, as far as the clip lets it.
void DrawLineOfText(DPlatformContext& context, const juce::String& text, const juce::Font& font, DPoint baseline,
                    DColor color)
{
    const float room = static_cast<float>(context.graphics.getClipBounds().getRight()) - baseline.x;
    if (room <= 0)
        return;
    juce::GlyphArrangement glyphs;
    // A curtailed line leaves out the glyph that passes its limit, so the limit lies well beyond
    // the clip. With the clip ending at 300, a start at 250 and a height of 12, the room is 50 and
    // the limit 74.
    const float widestGlyph = 2 * font.getHeight();
    glyphs.addCurtailedLineOfText(font, text, baseline.x, baseline.y, room + widestGlyph, false);
    context.graphics.setColour(ToJuce(color));
    glyphs.draw(context.graphics);
}

} // namespace

// States pushed earlier stay on the stack, but just the top one's clip is applied to the new
// surface.
void DGraphicsContext::AttachContext(DPlatformContext* context)
{
    mContext = context;
    ApplyState();
}

// Colours and line widths are read from the top state as each shape is drawn; only the clip lives in the surface.
void DGraphicsContext::ApplyState()
{
    if (mContext && State().clip)
        mContext->graphics.reduceClipRegion(RoundEdges(ToDeviceRect(State().clipRect)));
}

void DGraphicsContext::PushState(const DGraphicsState& state)
{
    // Saved before ApplyState narrows the clip, so that PopState can bring the wider one back. The
    // clip can only shrink while states are nested; a state without one keeps the clip around it.
    if (mContext)
        mContext->graphics.saveState();
    mStates.push_back(state);
    ApplyState();
}

void DGraphicsContext::PopState()
{
    if (mStates.empty())
        return;
    if (mContext)
        mContext->graphics.restoreState();
    mStates.pop_back();
}

void DGraphicsContext::BeginPath()
{
    mLastPathPoint = {-1, -1};
    if (mContext)
        mContext->path.clear();
}

void DGraphicsContext::AddLine(DPoint from, DPoint to)
{
    if (!mContext)
        return;
    const DPoint start = ToDevicePoint(from);
    const DPoint gap = start - mLastPathPoint;
    juce::Path& path = mContext->path;
    // The gap is measured in device pixels. At scale 2 a line ending at 10 and one starting at
    // 10.04 lie 0.08 apart and are joined. The test for an empty path is needed because the reset
    // value of (-1, -1) could be a real point.
    if (path.isEmpty() || std::abs(gap.x) > kJoinTolerance || std::abs(gap.y) > kJoinTolerance)
        path.startNewSubPath(start.x, start.y);
    mLastPathPoint = ToDevicePoint(to);
    path.lineTo(mLastPathPoint.x, mLastPathPoint.y);
}

void DGraphicsContext::AddRoundedRect(const DRect& rect, float radius)
{
    if (!mContext)
        return;
    if (radius == 0)
        mContext->path.addRectangle(ToJuce(ToDeviceRect(rect)));
    else
        mContext->path.addRoundedRectangle(ToJuce(ToDeviceRect(rect)), ToDeviceX(radius));
}

void DGraphicsContext::ClosePath()
{
    if (!mContext)
        throw DException("Invalide Graphic Context");
    mContext->path.closeSubPath();
}

void DGraphicsContext::StrokePath()
{
    if (!mContext)
        return;
    // The path is stroked as it stands, without Closed, so an open line gets no extra edge.
    Stroke(mContext->graphics, mContext->path, State(), ToDeviceX(State().lineWidth));
    mContext->path.clear();
}

void DGraphicsContext::FillPath()
{
    if (!mContext)
        return;
    Fill(mContext->graphics, Closed(mContext->path), State().fillColor, State().antialias);
    mContext->path.clear();
}

void DGraphicsContext::FillAndStrokePath()
{
    // FillPath is not called here because it would clear the path that StrokePath still needs. The
    // fill comes first, so the line lies on top of it.
    if (mContext)
        Fill(mContext->graphics, Closed(mContext->path), State().fillColor, State().antialias);
    StrokePath();
}

void DGraphicsContext::FillRect(const DRect& rect)
{
    if (!mContext)
        return;
    const DRect device = ToDeviceRect(rect);
    // Two corners describe the rectangle whichever way its width and height run.
    const juce::Rectangle<float> area({device.x, device.y}, {device.Right(), device.Bottom()});
    mContext->graphics.setColour(ToJuce(State().fillColor));
    // Without smoothing the edges snap to whole pixels: 10.4 to 15.6 becomes 10 to 16.
    if (State().antialias)
        mContext->graphics.fillRect(area);
    else
        mContext->graphics.fillRect(area.toNearestIntEdges());
}

void DGraphicsContext::StrokeRect(const DRect& rect)
{
    if (!mContext)
        return;
    const float inset = State().lineWidth / 2;
    // A path of its own leaves one that is being built in the context untouched.
    juce::Path outline;
    outline.addRectangle(ToJuce(ToDeviceRect(rect).Inset(inset, inset)));
    Stroke(mContext->graphics, outline, State(), ToDeviceX(State().lineWidth));
}

void DGraphicsContext::DrawLine(DPoint from, DPoint to)
{
    if (!mContext)
        return;
    const float shift = ToDeviceX(State().lineWidth) / 2;
    const DPoint start = ToDevicePoint(from) - DPoint{shift, shift};
    const DPoint end = ToDevicePoint(to) - DPoint{shift, shift};
    // The context's own path is reused, so any path begun before this call is lost.
    mContext->path.clear();
    mContext->path.startNewSubPath(start.x, start.y);
    mContext->path.lineTo(end.x, end.y);
    StrokePath();
}

void DGraphicsContext::ShadeWithMask(const DBitmap* mask, const DRect& rect)
{
    if (!mContext)
        return;
    const auto area = RoundEach(ToDeviceRect(rect)).toFloat();
    mContext->graphics.setColour(juce::Colours::black.withAlpha(kShadeOpacity));
    // The final argument makes JUCE paint the current colour through the mask's alpha, so the
    // colour must be set first. A mask level of 255 gives half black, and 128 about a quarter.
    if (mask && mask->IsValid())
        mContext->graphics.drawImage(BrightnessAsAlpha(mask->GetImage()->pixels), area,
                                     juce::RectanglePlacement::stretchToFit, true);
    else
        mContext->graphics.fillRect(area);
}

void DGraphicsContext::DrawBitmapPart(const DBitmap& bitmap, const DRect& source, const DRect& destination, float)
{
    // Rounding the size by itself keeps a bitmap equally large wherever it is drawn. A size that
    // rounds to 0, or is negative, draws nothing.
    const auto from = RoundEach(source);
    const auto to = RoundEach(ToDeviceRect(destination));
    if (!mContext || !bitmap.IsValid() || from.isEmpty() || to.isEmpty())
        return;
    // JUCE draws images with the opacity of the current colour, which an earlier fill or
    // ShadeWithMask may have left translucent.
    mContext->graphics.setOpacity(1.0f);
    mContext->graphics.drawImage(bitmap.GetImage()->pixels, to.getX(), to.getY(), to.getWidth(), to.getHeight(),
                                 from.getX(), from.getY(), from.getWidth(), from.getHeight());
}

void DGraphicsContext::DrawString(const std::string& text, const DRect& box, const DFont& font, int mode)
{
    if (text.empty())
        return;
    // Set up even when detached, so the font counts as used and LineHeight gives a value. The size
    // follows the vertical scale, and an uneven scale does not stretch the letters.
    const juce::Font& face = font.SetupStyle(mScale.y * font.Size()).font;
    const DRect device = ToDeviceRect(box);
    // Modes are compared as whole values and do not combine. From the top, a box at 20 with an
    // ascent of 9 puts the baseline at 29.
    const float baseline = mode == kTextFromTop ? device.y + face.getAscent() : device.Bottom();
    if (mContext)
        DrawLineOfText(*mContext, Shown(text, mode == kTextUpperCase), face, {device.x, baseline}, State().fillColor);
}

void DGraphicsContext::DrawStringCentered(const std::string& text, const DRect& box, const DFont& font,
                                          bool centerVertically, int flags)
{
    if (text.empty())
        return;
    const juce::Font& face = font.SetupStyle(mScale.y * font.Size()).font;
    const juce::String shown = Shown(text, flags & kTextUpperCase);
    const DRect device = ToDeviceRect(box);
    // A text of 60 in a box of 100 starts 20 in; one of 140 would give -20, which becomes 0.
    const float margin = std::max(0.0f, (device.width - face.getStringWidthFloat(shown)) / 2);
    // With the middle at 50 and an ascent of 20, the baseline stands at 57, or at 58 in upper
    // case.
    const float drop = face.getAscent() * (flags == kTextUpperCase ? kUpperCaseBaselineDrop : kBaselineDrop);
    const float baseline = centerVertically ? device.Center().y + drop : device.Bottom();
    if (mContext)
        DrawLineOfText(*mContext, shown, face, {device.x + margin, baseline}, State().fillColor);
}

float DGraphicsContext::StringWidth(const std::string& text, const DFont& font, int flags) const
{
    const juce::Font& face = font.SetupStyle(mScale.y * font.Size()).font;
    // Measured at device size, then divided by the scale that enlarged the font: at scale 2, 84
    // pixels make 42 units. A long text is measured as far as it would be drawn.
    return face.getStringWidthFloat(Shown(text, flags & kTextUpperCase)) / mScale.y;
}

float DGraphicsContext::StringHeight(const std::string& text, const DFont& font) const
{
    const juce::Font& face = font.SetupStyle(mScale.y * font.Size()).font;
    // The font's ascent plus descent, whatever the characters are, so it differs from LineHeight.
    // At size 10 and a ratio of 2400 / 2048 it is about 11.72, against 13.
    return text.empty() ? 0.0f : face.getHeight() / mScale.y;
}

} // namespace marrowfen
