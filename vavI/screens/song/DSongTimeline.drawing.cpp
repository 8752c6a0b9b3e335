/*
 * Draws the timeline in two layers. RenderOffscreen puts the ruler, the blocks and the carried
 * riff into a bitmap the size of the backdrop, in pixels, and does so again only when the bitmap
 * is marked stale. Draw copies the bitmap and paints the bar window and the playhead over it in
 * logical units, so a moving playhead needs no new rendering. AttachedToWindow creates the bitmap
 * and sizes the fonts, and has to run before the first Draw.
 */
#include "screens/song/DSongTimeline.h"

#include "riffs/DRiffBay.h"
#include "windowing/graphics/DBitmapContext.h"

#include <cmath>
#include <utility>

namespace marrowfen {

namespace {

constexpr DColor kBlack{0, 0, 0};
constexpr DColor kWhite{255, 255, 255};
constexpr DColor kGrey{120, 120, 120};
constexpr DColor kLaneColor{50, 50, 50};
constexpr DColor kHintColor{222, 209, 46};
constexpr DColor kInsertionColor{0, 255, 0};
constexpr DColor kBarWindowColor = kWhite.WithAlpha(60);
constexpr uint8_t kGhostAlpha = 200;

constexpr float kRulerShare = 0.45f;
constexpr int kRulerDivisions = 8;
/// Clear of the playhead, when that stands on the division.
constexpr float kLabelInset = 8;
constexpr float kWindowBars = 8;
constexpr float kPlayheadWidth = 1.1f;

/// A title that is too long for its block is cut off at the block's end.
void DrawTitle(DGraphicsContext& context, const DRiffBay& riff, const DRect& box, const DFont& font)
{
    // The clip reaches one box height further up and down, so that only the sides cut the text.
    const DScopedState state(context, {.clip = true, .clipRect = box.Inset(0, -box.height), .fillColor = kBlack});
    context.DrawStringCentered(riff.GetTitle(), box, font, /*centerVertically=*/true);
}

void Fill(DGraphicsContext& context, const DRect& rect, DColor color)
{
    const DScopedState state(context, {.fillColor = color});
    context.FillRect(rect);
}

void Outline(DGraphicsContext& context, const DRect& rect, DColor color)
{
    const DScopedState state(context, {.strokeColor = color});
    context.StrokeRect(rect);
}

// Joins each corner to the next, so five corners give four lines, and leaves the path for the
// caller to fill or stroke. The list needs at least one corner, because the loop ends when the one
// after the current is the end.
void AddLines(DGraphicsContext& context, DPoint origin, std::initializer_list<DPoint> corners)
{
    context.BeginPath();
    for (const DPoint* corner = corners.begin(); corner + 1 != corners.end(); ++corner)
        context.AddLine(origin + corner[0], origin + corner[1]);
}

} // namespace

void DSongTimeline::AttachedToWindow()
{
    DPanelControl::AttachedToWindow();
    DBitmap backdrop;
    // The backdrop is loaded for its size in pixels, which the offscreen takes over.
    LoadFrame(ImageKind::Visual, 0, backdrop);
    mOffscreen = std::make_unique<DBitmapContext>(backdrop.Width(), backdrop.Height(), GraphicsContext());

    const float height = Frame().height;
    // These fonts draw into bitmaps, so their sizes are whole device pixels. For a height of 20 at
    // two pixels per unit, the label font gets 0.4 * 20 - 0.1 = 7.9 units, or 15 pixels.
    const auto pixels = [&](float size) { return std::trunc(GraphicsContext()->ToDeviceX(size)); };
    mLabelFont.SetSize(pixels(0.4f * height - 0.1f));
    mTitleFont.SetSize(pixels(0.6f * height - 0.4f));
    mEmptyFont.SetSize(pixels(0.4f * height));

    SetTrackMouseOver(true);
    // The same condition as in TargetChanged, so the timer is right whichever of the two runs
    // last.
    SetTimer(Target() != nullptr);
    Refresh();
}

void DSongTimeline::Draw(const DRect&)
{
    // The riffs go with their switcher.
    if (!Target())
        mPlaylist.Clear();
    // Clears the mark as it reads it: several refreshes between two draws cost one rendering.
    if (std::exchange(mOffscreenStale, false))
        RenderOffscreen();
    DrawFrame(*mOffscreen);

    if (const DTransportNode* transport = GetTransport()) {
        DrawBarWindow(*transport);
        DrawPlayhead();
    }
}

void DSongTimeline::RenderOffscreen()
{
    const auto width = static_cast<float>(mOffscreen->Width());
    const auto height = static_cast<float>(mOffscreen->Height());
    // Cut to a whole pixel, and the lane starts exactly there: a bitmap 40 pixels high has a ruler
    // of 18 and a lane of 22.
    const DRect ruler{0, 0, width, std::trunc(kRulerShare * height)};
    const DRect lane = DRect::FromEdges(0, ruler.Bottom(), width, height);

    DrawRuler(ruler);
    DrawRulerLabels(ruler);
    DrawBlocks(lane);
    // Drawn last, as the ghost covers the ruler's labels and its insertion mark crosses the
    // blocks.
    if (const auto* riff = mSelectedRiff.Get<DRiffBay>(); riff && CarriesRiff())
        DrawGhost(*riff, ruler, lane);
}

void DSongTimeline::DrawRuler(const DRect& ruler)
{
    Fill(*mOffscreen, ruler, kWhite);
    Outline(*mOffscreen, ruler, kBlack);
}

void DSongTimeline::DrawRulerLabels(const DRect& ruler)
{
    const DTransportNode* transport = GetTransport();
    const float step = ruler.width / kRulerDivisions;
    const DScopedState state(*mOffscreen, {.strokeColor = kBlack, .fillColor = kBlack});
    for (int division = 0; division < kRulerDivisions; ++division) {
        const float x = std::trunc(static_cast<float>(division) * step);
        if (division > 0)
            mOffscreen->DrawLine({x, ruler.y}, {x, ruler.Bottom()});
        // Without a transport there is no sample rate to turn samples into seconds, so the ruler
        // keeps its lines but has no times.
        if (!transport)
            continue;
        // An extent of 3528000 samples at 44100 per second lasts 80 seconds, so division 3 of 8 is
        // labelled with 30 seconds.
        const double seconds = static_cast<double>(mExtent) / transport->GetSampleRate() * division / kRulerDivisions;
        mOffscreen->DrawString(DTransportNode::TimeString(seconds), {x + kLabelInset, ruler.y, step, ruler.height - 2},
                               mLabelFont);
    }
}

void DSongTimeline::DrawBlocks(const DRect& lane)
{
    Fill(*mOffscreen, lane, kLaneColor);
    if (mPlaylist.IsEmpty()) {
        const DScopedState state(*mOffscreen, {.fillColor = kHintColor});
        mOffscreen->DrawString("SONG TIMELINE: Drag Riffs Here To Build A Song", lane.Inset(4, 5), mEmptyFont);
    }

    // Starts with no width at the lane's left edge, and each edit begins where the one before it
    // ended. Places come from adding up lengths, not from the edits' starts, so the edits have to
    // be in play order. One without a riff still takes up its width and shows as a gap.
    DRect block{lane.x, lane.y, 0, lane.height};
    for (const auto& edit : mPlaylist.Edits()) {
        block.x = block.Right();
        block.width = WidthOf(edit.length, lane.width);
        if (!edit.item)
            continue;
        Fill(*mOffscreen, block, edit.item->GetColor());
        // Without the seam, repeats of one riff would run together.
        Fill(*mOffscreen, {std::round(block.Right()) - 1, block.y, 1, block.height}, kLaneColor);
        DrawTitle(*mOffscreen, *edit.item, block.Inset(2, 3), mTitleFont);
    }
    Outline(*mOffscreen, lane, kBlack);
}

// The ghost floats in the ruler, under the pointer, and a line leads from it to where the riff will go.
void DSongTimeline::DrawGhost(const DRiffBay& riff, const DRect& ruler, const DRect& lane)
{
    const float width = std::trunc(WidthOf(riff.GetTransport()->LengthInSamples(), ruler.width));
    // Cut off at the ruler's right edge: on a ruler of 400 pixels, a ghost of 100 that starts at
    // 350 is drawn 50 wide.
    const DRect ghost{mGhostX, ruler.y + 1, std::min(width, ruler.width - mGhostX), ruler.height - 2};
    Fill(*mOffscreen, ghost, riff.GetColor().WithAlpha(kGhostAlpha));
    Outline(*mOffscreen, ghost, kGrey);
    DrawTitle(*mOffscreen, riff, ghost, mTitleFont);

    // Set in by two pixels, so that the mark for the very start of the song falls inside the lane.
    const float mark = WidthOf(mSelectedStart, lane.width) + 2;
    const DScopedState state(*mOffscreen, {.strokeColor = kInsertionColor, .lineWidth = 2});
    mOffscreen->DrawLine({ghost.x, lane.y}, {mark, lane.y});
    mOffscreen->DrawLine({mark, lane.y}, {mark, lane.Bottom() - 1});
}

std::shared_ptr<DBitmap> DSongTimeline::MakeDragImage(const DRiffBay& riff) const
{
    // Without its block the song may be far shorter than the riff.
    const float width = std::min(WidthOf(riff.GetTransport()->LengthInSamples(), Frame().width), Frame().width);
    const DPoint size = GraphicsContext()->ToDevicePoint({width, (1 - kRulerShare) * Frame().height});
    // A very short riff can come to less than a pixel, and the bitmap still needs a width of one.
    const DRect block{0, 0, std::max(std::floor(size.x), 1.0f), std::floor(size.y)};

    const auto image = std::make_shared<DBitmapContext>(static_cast<int>(block.width), static_cast<int>(block.height),
                                                        GraphicsContext());
    Fill(*image, block, riff.GetColor().WithAlpha(kGhostAlpha));
    Outline(*image, block, kBlack.WithAlpha(kGhostAlpha));
    DrawTitle(*image, riff, block.Inset(0, 2), mTitleFont);
    return image;
}

// Marks the eight bars around the playhead of a song that stands still.
void DSongTimeline::DrawBarWindow(const DTransportNode& transport)
{
    if (transport.IsPlaying() || mPlayheadX <= 0)
        return;
    // Ticks become quarter notes and then bars, and an unfinished bar is dropped: 98 quarter notes
    // at four to the bar count as 24.
    const int64_t bars = transport.SamplesToTicks(mExtent) / kTicksPerQuarterNote / transport.GetTimeSigNumerator();
    const float fullWidth = Frame().width;
    // With 24 bars over a width of 600 the window is 600 * 8 / 24 = 200 wide. Songs of eight bars
    // or fewer are covered from end to end.
    const float width = fullWidth * kWindowBars / std::max(static_cast<float>(bars), kWindowBars);
    // Centred on the playhead but kept within the frame: in that example a playhead at 50 gives 0
    // instead of -50, and one at 580 gives 400 instead of 480.
    const float left = std::max(std::min(mPlayheadX - width / 2, fullWidth - width), 0.0f);
    Fill(*GraphicsContext(), ToWindow({left, 0, width, Frame().height}), kBarWindowColor);
}

void DSongTimeline::DrawPlayhead()
{
    DGraphicsContext& context = *GraphicsContext();
    const DPoint origin = AbsoluteOrigin() + DPoint{mPlayheadX, 0};
    const float half = kPlayheadWidth / 2;
    const float shoulder = 0.2f * Frame().height;
    // The head ends at the height down to which MouseDown takes a press as scrubbing.
    const float tip = 0.4f * Frame().height;
    const float bottom = Frame().height - 0.1f;
    {
        const DScopedState head(context, {.fillColor = kGrey, .antialias = false});
        AddLines(context, origin, {{-half, 0.1f}, {-half, shoulder}, {0, tip}, {half, shoulder}, {half, 0.1f}});
        context.FillPath();
    }
    {
        const DScopedState shadow(context, {.strokeColor = kBlack.WithAlpha(200), .lineWidth = 0.2f});
        AddLines(context, origin, {{half + 0.1f, 0.2f}, {half + 0.1f, shoulder}, {0.1f, tip}, {0.1f, bottom}});
        context.StrokePath();
    }
    // Drawn after the shadow, which overlaps its right side.
    const DScopedState line(context, {.strokeColor = kWhite, .lineWidth = 0.1f});
    context.DrawLine(origin + DPoint{0, 0.2f}, origin + DPoint{0, bottom});
}

} // namespace marrowfen
