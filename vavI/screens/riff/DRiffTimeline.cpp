/*
 * Draws a ruler of bars into a bitmap of its own and lays the playhead and the status text over
 * it. The timer, clicks and most transport notices lead to UpdatePlayhead, which compares the
 * transport's span with mSpan and marks the ruler stale when they differ. Draw then renders the
 * bitmap again if needed. The ruler's methods read mSpan and not the transport, so UpdatePlayhead
 * has to run before they can show a change.
 */
#include "screens/riff/DRiffTimeline.h"

#include "engine/DEngineSettings.h"
#include "foundation/DException.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "screens/ScreensMessages.h"
#include "windowing/graphics/DBitmapContext.h"

#include <algorithm>
#include <cmath>

namespace marrowfen {

namespace {

constexpr int64_t kDummyBars = 8;
constexpr int64_t kWindowBars = 8;
constexpr int64_t kMostBarsWithBeats = 16;
constexpr int64_t kMostBarsWithCaption = 15;

// The ruler is drawn in pixels.
constexpr float kGridLineWidth = 1;
constexpr float kLabelIndent = 3;
constexpr float kLabelLift = 2;
constexpr float kBeatTickShare = 1.0f / 3;
constexpr float kLabelShare = 0.6f;

constexpr DColor kInk{0, 0, 0, 255};
constexpr DColor kPlayheadStripes[] = {{120, 120, 120, 255}, {180, 180, 180, 255}, {0, 0, 0, 255}};
constexpr float kPlayheadClearance = 0.3f;

constexpr float kStatusTextSize = 1.2f;
constexpr DColor kStatusShade{0, 0, 0, 190};
constexpr DColor kStatusShadeWhileRunning{0, 0, 0, 140};
constexpr DColor kStatusText{255, 255, 0, 255};
constexpr DColor kProgressBar{255, 0, 0, 120};
constexpr float kProgressInset = 0.2f;
constexpr float kRoomBelowProgress = 2.0f;
constexpr DPoint kStatusTextInset{0.4f, 0.5f};

// Thins out the lines of long transports: 32 bars give 33 lines, and 128 bars with a line at every
// fourth give 33 as well.
int64_t BarsBetweenLines(int64_t bars)
{
    return bars <= 32 ? 1 : bars <= 128 ? 4 : bars <= 256 ? 8 : 16;
}

/// From 0 to 1, for a text that ends like "45%"; 0 for any other.
float ProgressIn(std::string_view text)
{
    if (!text.ends_with('%'))
        return 0;
    text.remove_suffix(1);
    // Takes the digits just before the sign, so "LOADING 45%" gives 45. If the text is all digits,
    // npos + 1 wraps to 0 and the whole text is parsed. More than 100 counts as 100.
    const auto percent = ParseInt64(text.substr(text.find_last_not_of("0123456789") + 1));
    return static_cast<float>(std::min<int64_t>(percent.value_or(0), 100)) / 100;
}

void Fill(DGraphicsContext& context, const DRect& area, DColor color)
{
    const DScopedState pushed(context, {.fillColor = color, .antialias = false});
    context.FillRect(area);
}

} // namespace

DRiffTimeline::DRiffTimeline(const std::string& name, DPanelResourcePtr resource, int index)
    : DPanelControl(name, std::move(resource), index), mDummyTransport("dummy", kEngineSampleRate, true, kMaximumBars)
{
    mDummyTransport.SetLength(kDummyBars);
    Background().drawn = true;
}

DRiffTimeline::~DRiffTimeline() = default;

void DRiffTimeline::AttachedToWindow()
{
    DPanelControl::AttachedToWindow();
    LoadWallpaper();
    // The bitmap matches the device's pixels, so it is sized and lettered in pixels. At a height
    // of 40 the label font gets trunc(0.6 * 40 - 1) = 23.
    const DRect pixels = GraphicsContext()->ToDeviceRect(Frame());
    mRuler = std::make_unique<DBitmapContext>(std::lround(pixels.width), std::lround(pixels.height), GraphicsContext());
    mLabelFont.SetSize(std::trunc(kLabelShare * pixels.height - 1));
    Font().SetSize(kStatusTextSize);
    mRulerIsStale = true;
    UpdatePlayhead();
    SetTimer(true);
    ObserveStatus();
}

void DRiffTimeline::DetachedFromWindow()
{
    SetTimer(false);
}

void DRiffTimeline::LoadWallpaper()
{
    const std::string wallpaper = GetResourcesFolder() + "riff_timeline_wallpaper.png";
    if (!DPath::Exists(wallpaper) || !DPath::Exists(GetResourcesFolder() + "riff_recorder_wallpaper.png"))
        throw DException("riff_recorder_wallpaper or riff_timeline_wallpaper missing");
    mWallpaper.Load(wallpaper);
}

void DRiffTimeline::ObserveStatus()
{
    // Without this node the initial status text stays over the ruler.
    auto* status = FindNode<DStringNode>(kPathStatus);
    if (!status)
        return;
    mStatusNode = status;
    status->AddObserver(this);
    mStatusText = status->Value();
}

// The transport.

DTransportNode& DRiffTimeline::ShownTransport()
{
    DTransportNode* watched = GetTransport();
    return watched ? *watched : mDummyTransport;
}

void DRiffTimeline::TargetChanged()
{
    SetTransportPointer(Target<DTransportNode>());
}

void DRiffTimeline::TargetValueChanged(const DMessagePtr& notice)
{
    if (mStatusNode && notice->GetString(mStatusNode.Get()->Path(), mStatusText))
        Invalidate();
    HandleTransportMessage(notice);
}

void DRiffTimeline::TargetRemoved(DNode* node)
{
    if (node == mStatusNode.Address()) {
        mStatusNode = {};
        mStatusText.clear();
        Invalidate();
    }
    DPanelControl::TargetRemoved(node);
}

void DRiffTimeline::TransportChanged()
{
    UpdatePlayhead();
    Invalidate();
}

void DRiffTimeline::TimeSignatureChanged(int64_t, int64_t)
{
    UpdatePlayhead();
}

void DRiffTimeline::LengthChanged(int64_t)
{
    UpdatePlayhead();
}

// The status is shaded less while the transport runs.

void DRiffTimeline::TransportStopped()
{
    UpdatePlayhead();
    Invalidate();
}

void DRiffTimeline::TransportPlaying()
{
    Invalidate();
}

void DRiffTimeline::TransportRecording()
{
    Invalidate();
}

void DRiffTimeline::Timer()
{
    UpdatePlayhead();
}

void DRiffTimeline::MouseDown(DPoint point, int)
{
    DTransportNode& transport = ShownTransport();
    // A click stands for a share of the whole length, which holds while the ruler shows the whole
    // transport. With a fixed length it shows a window, so the click is ignored.
    if (!transport.IsStopped() || transport.IsLengthFixed())
        return;
    const double share = static_cast<double>(point.x) / Frame().width;
    transport.SetTickPosition(static_cast<int64_t>(share * static_cast<double>(transport.LengthInTicks())));
    UpdatePlayhead();
}

// A window keeps the playhead in its middle, except near the two ends of the transport.
DRiffTimeline::Span DRiffTimeline::CurrentSpan()
{
    const DTransportNode& transport = ShownTransport();
    const int64_t beatsPerBar = transport.GetTimeSigNumerator();
    const int64_t length = transport.LengthInTicks();
    if (!transport.IsLengthFixed())
        return {false, transport.GetLength(), beatsPerBar, length, 0};

    // Eight bars of 6/8 are 8 * 6 * 4 / 8 = 24 quarter notes. Multiplying first keeps the integer
    // division from dropping a fraction early.
    const int64_t ticks = kWindowBars * beatsPerBar * 4 * kTicksPerQuarterNote / transport.GetTimeSigDenominator();
    // Centres the window, then holds it inside the transport. For 3200 ticks out of 10000,
    // position 5000 starts it at 3400, 9500 at 6800 and 500 at 0. The limit at 0 comes last, so a
    // transport shorter than the window starts at 0 too.
    const int64_t firstTick = std::max<int64_t>(std::min(transport.GetTickPosition() - ticks / 2, length - ticks), 0);
    return {true, kWindowBars, beatsPerBar, ticks, firstTick};
}

// Asks for no more painting than has changed, and for none while the transport rests.
void DRiffTimeline::UpdatePlayhead()
{
    if (!GraphicsContext())
        return;
    if (const Span span = CurrentSpan(); span != mSpan) {
        mSpan = span;
        mRulerIsStale = true;
        Invalidate();
    }
    const auto passed = static_cast<float>(ShownTransport().GetTickPosition() - mSpan.firstTick);
    const float share = mSpan.ticks > 0 ? std::clamp(passed / static_cast<float>(mSpan.ticks), 0.0f, 1.0f) : 0;
    const DRect before = PlayheadRect();
    mPlayheadX = share * Frame().width;
    // PlayheadRect rounds to device pixels, so a tiny move often costs no painting. The union
    // takes in the old place, which has to be erased.
    if (PlayheadRect() != before)
        InvalidateRect(before.Union(PlayheadRect()));
}

DRect DRiffTimeline::PlayheadRect() const
{
    const DGraphicsContext& context = *GraphicsContext();
    // At two pixels per unit, x 10.3 lies at 20.6 and is rounded to 21, or 10.5 units. The width
    // is one pixel for each stripe, here 1.5 units.
    return {context.FromDeviceX(std::round(context.ToDeviceX(mPlayheadX))), 0,
            context.FromDeviceX(std::size(kPlayheadStripes)), Frame().height - kPlayheadClearance};
}

// Drawing.

void DRiffTimeline::Draw(const DRect&)
{
    if (!mRuler)
        return;
    if (mRulerIsStale)
        RenderRuler();
    GraphicsContext()->DrawBitmapAtPoint(*mRuler, AbsoluteOrigin());
    DrawPlayhead();
    if (!mStatusText.empty())
        DrawStatus();
}

void DRiffTimeline::RenderRuler()
{
    const auto whole = [](const DBitmap& bitmap) {
        return DRect{0, 0, static_cast<float>(bitmap.Width()), static_cast<float>(bitmap.Height())};
    };
    // Cleared before the early return, so a span of no length settles on bare wallpaper. That
    // return also keeps GridX from dividing by zero.
    mRulerIsStale = false;
    mRuler->DrawBitmapPart(mWallpaper, whole(mWallpaper), whole(*mRuler));
    if (mSpan.bars <= 0 || mSpan.ticks <= 0)
        return;
    const DScopedState pushed(*mRuler, {.fillColor = kInk});
    if (mSpan.bars <= kMostBarsWithBeats)
        DrawBeats();
    DrawBars();
}

/// The pixel of one of the lines that divide the span evenly, shifted by what has passed of the first division.
float DRiffTimeline::GridX(int64_t line, int64_t lineCount) const
{
    const double divisionsPassed = static_cast<double>(mSpan.firstTick * lineCount) / static_cast<double>(mSpan.ticks);
    const double place = static_cast<double>(line) - (divisionsPassed - std::floor(divisionsPassed));
    const double usableWidth = static_cast<float>(mRuler->Width()) - kGridLineWidth;
    return static_cast<float>(std::floor(place * usableWidth / static_cast<double>(lineCount)));
}

void DRiffTimeline::DrawBeats()
{
    const auto height = static_cast<float>(mRuler->Height());
    const float tick = std::round(kBeatTickShare * height);
    // Eight bars of 4/4 give 32 beats and 33 ticks, as both ends get one. The cap on the numerator
    // bounds the loop.
    const int64_t beats = mSpan.bars * std::min(mSpan.beatsPerBar, kMaximumNumerator);
    for (int64_t beat = 0; beat <= beats; ++beat)
        mRuler->FillRect({GridX(beat, beats), height - tick, kGridLineWidth, tick});
}

void DRiffTimeline::DrawBars()
{
    const auto height = static_cast<float>(mRuler->Height());
    for (int64_t bar = 0; bar <= std::min(mSpan.bars, kMaximumBars); bar += BarsBetweenLines(mSpan.bars))
        mRuler->FillRect({GridX(bar, mSpan.bars), 0, kGridLineWidth, height});
    // DrawBarNumbers counts from 1 at the left edge, which fits a ruler that starts at the first
    // bar, so a window goes without numbers.
    if (mSpan.isWindow)
        return;
    DrawBarNumbers();
    if (mSpan.bars <= kMostBarsWithCaption)
        mRuler->DrawString("BAR", {kLabelIndent, 0, 0, std::floor((height - kLabelLift) / 2)}, mLabelFont);
}

/// Each number stands to the right of its line. The last line is the ruler's end, so its number stands to the left
/// of it, in place of the number before when there is no room for both.
void DRiffTimeline::DrawBarNumbers()
{
    const auto rulerWidth = static_cast<float>(mRuler->Width());
    std::string shown;
    float shownLeft = 0;
    float shownRight = 0;
    // Draws the number held back in shown. A number waits until the next one has found its place,
    // since the next may have to replace it.
    const auto draw = [&] {
        if (!shown.empty())
            mRuler->DrawString(shown, {shownLeft, 0, 0, static_cast<float>(mRuler->Height()) - kLabelLift}, mLabelFont);
    };
    for (int64_t bar = 0; bar <= std::min(mSpan.bars, kMaximumBars); bar += BarsBetweenLines(mSpan.bars)) {
        std::string number = Int64ToString(bar + 1);
        const float width = mRuler->StringWidth(number, mLabelFont);
        const float natural = GridX(bar, mSpan.bars) + kLabelIndent;
        const float left = std::min(natural, rulerWidth - kLabelIndent - width);
        // Eight bars on 161 pixels lie 20 apart. With numbers 10 wide, the 8 covers 143 to 153;
        // the 9 would start at 163 and is pulled back to 148, too close, so the 8 is dropped. On
        // 401 pixels the 8 ends at 363 and the 9 starts at 388, so both are drawn.
        if (left == natural || left >= shownRight + kLabelIndent)
            draw();
        shown = std::move(number);
        shownLeft = left;
        shownRight = left + width;
    }
    draw();
}

void DRiffTimeline::DrawPlayhead()
{
    DRect stripe = ToWindow(PlayheadRect());
    stripe.width /= std::size(kPlayheadStripes);
    for (const DColor color : kPlayheadStripes) {
        Fill(*GraphicsContext(), stripe, color);
        stripe.x += stripe.width;
    }
}

void DRiffTimeline::DrawStatus()
{
    DGraphicsContext& context = *GraphicsContext();
    const DRect area = WindowFrame();
    const bool running = ShownTransport().IsPlaying() || ShownTransport().IsRecording();
    Fill(context, area, running ? kStatusShadeWhileRunning : kStatusShade);

    const DRect track = area.Inset(kProgressInset, kProgressInset);
    // A text ending in "45%" fills 0.45 of the track's width; one without a percentage gives a bar
    // of no width.
    Fill(context, {track.x, track.y, track.width * ProgressIn(mStatusText), area.height - kRoomBelowProgress},
         kProgressBar);

    const DScopedState pushed(context, {.fillColor = kStatusText});
    context.DrawString(mStatusText, area.Inset(kStatusTextInset.x, kStatusTextInset.y), Font());
}

} // namespace marrowfen
