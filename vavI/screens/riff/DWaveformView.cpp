/*
 * Draws the loudness of an audio file over time, with a line at the play position. The timer
 * drives it: the first tick opens the file and starts the analysis, and later ticks collect
 * levels, follow the transport's visible range and move the line. New levels or a new range
 * discard the cached bitmap, which the next Draw renders again from the collected entries. The
 * target supplies the transport and has to be set before the view is shown, or the timer does not
 * start.
 */
#include "screens/riff/DWaveformView.h"

#include "engine/transport/DControlAutoFloatNode.h"
#include "engine/transport/DTransportNode.h"
#include "foundation/DException.h"
#include "screens/riff/DBarGraphAutomationView.h"
#include "windowing/graphics/DBitmapContext.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace marrowfen {

namespace {

// Entry n covers the 256 frames from n * 256, so frame 1000 belongs to entry 3.
constexpr int kBlockFrames = 256;
constexpr size_t kFewestEntries = 3;
// The view's full height: 0 dB reaches the top, and -36 dB or less leaves the column empty.
constexpr float kDecibelsShown = 36;
// Multiplied by the time signature's numerator: in 4/4 the window is 4 * 8 = 32 quarter notes, or
// eight bars.
constexpr int64_t kWindowTicksPerBeat = 8 * kTicksPerQuarterNote;

constexpr DColor kWaveColor{39, 116, 178, 255};
constexpr DColor kWhite{255, 255, 255, 255};
constexpr float kPlayLineWidth = 0.1f;
constexpr float kPlayLineTop = 0.3f;
constexpr float kTextSize = 2.0f;
constexpr DPoint kTextShadow{0.1f, 0.1f};

} // namespace

DWaveformView::DWaveformView(std::string_view name, const DRect& frame, std::string filePath, int64_t startFrame,
                             std::unique_ptr<DBitmap> background)
    : DView(name, frame), mFilePath(std::move(filePath)), mStartFrame(startFrame), mBackdrop(std::move(background))
{
    Font().SetSize(kTextSize);
}

DWaveformView::~DWaveformView() = default;

DTransportNode* DWaveformView::Transport() const
{
    const auto* node = mAutomatedNode.Get<DControlAutoFloatNode>();
    return node ? node->GetTransport() : nullptr;
}

void DWaveformView::TargetChanged()
{
    // A node of another type is ignored and the previous one stays; null clears it.
    if (Target() && !Target<DControlAutoFloatNode>())
        return;
    mAutomatedNode = Target();
    mVisibleStart = 0;
    mVisibleEnd = Transport() ? Transport()->LengthInSamples() : 0;
    mOverview.reset();
}

void DWaveformView::Shown()
{
    SetTimer(static_cast<bool>(mAutomatedNode));
}

void DWaveformView::Hidden()
{
    SetTimer(false);
}

// Without the node, Draw stops after the backdrop and Timer collects nothing more. An analysis
// that had started is not started again, for mAnalysisStarted stays true.
void DWaveformView::StopAnalysis()
{
    mAnalysis.reset();
    mAutomatedNode = {};
    Invalidate();
}

// A file that is there but cannot be opened yet is tried again at the next tick. Thrown on, the error would end the
// program, which is too much for a missing overview.
void DWaveformView::StartAnalysis()
{
    try {
        mAnalysis = std::make_unique<DAudioFileAnalysisLooper>(mFilePath, kBlockFrames, mStartFrame);
    } catch (const DException& error) {
        // The attempts repeat with the ticks, but the first failure alone is logged.
        if (!std::exchange(mOpenFailed, true))
            DException::Log(error);
        return;
    }
    mAnalysis->Run();
    mAnalysisStarted = true;
}

void DWaveformView::Timer()
{
    if (!mAnalysisStarted)
        StartAnalysis();
    const DTransportNode* transport = Transport();
    if (!transport)
        return;
    const int64_t position = transport->GetSamplePosition();
    // Called ahead of the condition, because to the right of || it would be skipped whenever the
    // range moves.
    const bool levelsChanged = CollectLevels();
    if (FollowVisibleRange(*transport, position) || levelsChanged) {
        mOverview.reset();
        Invalidate();
        for (auto* envelope : ChildrenOfType<DBarGraphAutomationView>()) {
            envelope->SetSpan(mVisibleStart, mVisibleEnd);
            envelope->Timer();
        }
    }
    MovePlayLine(position);
}

bool DWaveformView::CollectLevels()
{
    if (!mAnalysis)
        return false;
    // Asked before collecting. Entries that arrive between a collection and a later question would
    // be lost with the reset.
    const bool finished = mAnalysis->IsFinished();
    mAnalysis->CollectEntries(mEntries);
    if (finished)
        mAnalysis.reset();
    return true;
}

// Shows the transport's whole length, or, if IsLengthFixed, a window centred on the position but
// not starting before 0. With a window of 1000 samples, position 800 gives 300 to 1300, and
// position 200 gives 0 to 1000.
bool DWaveformView::FollowVisibleRange(const DTransportNode& transport, int64_t position)
{
    int64_t start = 0;
    int64_t length = transport.LengthInSamples();
    if (transport.IsLengthFixed()) {
        length = transport.TicksToSamples(transport.GetTimeSigNumerator() * kWindowTicksPerBeat);
        start = std::max<int64_t>(position - length / 2, 0);
    }
    if (start == mVisibleStart && start + length == mVisibleEnd)
        return false;
    mVisibleStart = start;
    mVisibleEnd = start + length;
    return true;
}

void DWaveformView::MovePlayLine(int64_t position)
{
    if (position == mPlayPosition)
        return;
    // Uses the range as it is now. If that changed in this tick, Timer has already invalidated the
    // whole view, old line included.
    const DRect before = PlayLineRect();
    mPlayPosition = position;
    InvalidateRect(before.Union(PlayLineRect()).Inset(-kPlayLineWidth, -kPlayLineWidth));
}

DRect DWaveformView::PlayLineRect() const
{
    // An empty range, as without a transport, would divide by zero below.
    if (mVisibleEnd <= mVisibleStart)
        return {};
    const float share =
        static_cast<float>(mPlayPosition - mVisibleStart) / static_cast<float>(mVisibleEnd - mVisibleStart);
    return {share * Frame().width, kPlayLineTop, kPlayLineWidth, Frame().height - kPlayLineTop};
}

void DWaveformView::Draw(const DRect&)
{
    DGraphicsContext& context = *GraphicsContext();
    if (mBackdrop)
        context.DrawBitmapPart(*mBackdrop, context.ToDeviceRect(Frame()), WindowFrame());
    if (!mAutomatedNode)
        return;
    if (mEntries.size() >= kFewestEntries) {
        // Rendered once and kept, so a moving play line costs no new pass over the entries.
        if (!mOverview)
            RenderOverview();
        context.DrawBitmapAtPoint(*mOverview, AbsoluteOrigin());
        const DScopedState pushed(context, {.fillColor = kWhite, .antialias = false});
        if (mPlayPosition != 0)
            context.FillRect(ToWindow(PlayLineRect()));
    }
    if (IsAnalysing())
        DrawProgressText();
}

// Each column of pixels shows the loudest block in it, so that a short note does not vanish from a long riff.
void DWaveformView::RenderOverview()
{
    const DRect pixels = GraphicsContext()->ToDeviceRect(Frame());
    const auto columns = static_cast<int>(std::lround(pixels.width));
    const float height = std::round(pixels.height);
    mOverview = std::make_unique<DBitmapContext>(columns, static_cast<int>(height), GraphicsContext());

    const DScopedState pushed(*mOverview, {.fillColor = kWaveColor});
    const auto fileFrameAt = [&](int column) {
        // Transport position mStartFrame is frame 0 of the file. With a range of 300 to 1300, a
        // start of 100 and 100 columns, column 50 begins at 200 + 1000 * 50 / 100 = 700.
        return mVisibleStart - mStartFrame + (mVisibleEnd - mVisibleStart) * column / columns;
    };
    for (int column = 0; column < columns; ++column) {
        const int64_t end = fileFrameAt(column + 1);
        float level = -kDecibelsShown;
        // Begins with the block that holds the column's first frame, so columns narrower than a
        // block still find one. A column wholly before the file has an end of 0 or less and stays
        // empty, as does one past the last entry.
        for (int64_t block = std::max<int64_t>(fileFrameAt(column), 0) / kBlockFrames;
             block * kBlockFrames < end && block < std::ssize(mEntries); ++block)
            level = std::max(level, mEntries[block].level);
        // At a height of 100, -9 dB gives a top of 25 and a bar of 75. Levels above 0 are cut to
        // full height.
        const float top = std::floor(height * -std::min(level, 0.0f) / kDecibelsShown);
        mOverview->FillRect({static_cast<float>(column), top, 1, height - top});
    }
}

void DWaveformView::DrawProgressText()
{
    const auto write = [this](DColor color, DPoint offset) {
        const DScopedState pushed(*GraphicsContext(), {.fillColor = color});
        GraphicsContext()->DrawStringCentered("Rendering Overview ...", WindowFrame().Offset(offset), Font(), true);
    };
    // The offset copy goes first, so that the text proper covers it and leaves a shadow.
    write(kWhite, kTextShadow);
    write(kWaveColor, {});
}

} // namespace marrowfen
