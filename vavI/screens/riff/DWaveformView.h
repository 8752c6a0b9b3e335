#pragma once

#include "screens/riff/DAudioFileAnalysisLooper.h"
#include "windowing/graphics/DBitmap.h"
#include "windowing/views/DView.h"

namespace marrowfen {

class DBitmapContext;
class DTransportNode;

/// The levels of a layer's file along the riff, and the play position. Its target is the layer's automated gain, which
/// knows the transport. The file is analysed once, from the first tick on which the view is shown.
///
/// A transport whose length is fixed is as long as the song, and is shown through a window that follows the playing.
class DWaveformView : public DView {
public:
    /// The background is the parent's backdrop: the part that lies under the frame is drawn.
    DWaveformView(std::string_view name, const DRect& frame, std::string filePath, int64_t startFrame,
                  std::unique_ptr<DBitmap> background);
    ~DWaveformView() override;

    /// In samples of the transport.
    int64_t VisibleStart() const { return mVisibleStart; }
    int64_t VisibleEnd() const { return mVisibleEnd; }
    bool IsAnalysing() const { return mAnalysis != nullptr; }

    /// Also lets go of the automated node.
    void StopAnalysis();

    void TargetChanged() override;
    void Shown() override;
    void Hidden() override;
    void Timer() override;
    void Draw(const DRect& update) override;

private:
    DTransportNode* Transport() const;
    void StartAnalysis();
    bool CollectLevels();
    bool FollowVisibleRange(const DTransportNode& transport, int64_t position);
    void MovePlayLine(int64_t position);
    DRect PlayLineRect() const;

    void RenderOverview();
    void DrawProgressText();

    const std::string mFilePath;
    const int64_t mStartFrame;
    const std::unique_ptr<DBitmap> mBackdrop;
    DNodeRef mAutomatedNode;

    bool mAnalysisStarted = false;
    bool mOpenFailed = false;                            // Said once in the log.
    std::unique_ptr<DAudioFileAnalysisLooper> mAnalysis; // Only while it runs, so that the file can be deleted.
    std::vector<DAudioFileAnalysisLooper::Entry> mEntries;
    std::unique_ptr<DBitmapContext> mOverview; // Of the visible range alone; null when that has to be rendered.

    int64_t mPlayPosition = 0;
    int64_t mVisibleStart = 0;
    int64_t mVisibleEnd = 0;
};

} // namespace marrowfen
