#pragma once

#include "controls/DPanelControl.h"
#include "engine/transport/DTransportWatcher.h"
#include "riffs/song/DRiffPlaylist.h"

namespace marrowfen {

class DBitmapContext;

/// The whole song from left to right: a ruler, and under it a block for each riff in play order. Riffs are dropped on
/// it, blocks are dragged along it or off it, and the ruler moves the song position.
///
/// Its target, the riff switcher, makes the edits on its own thread. The timeline applies them to a private copy of the
/// playlist at once, and replaces that whenever the switcher announces the real one.
class DSongTimeline : public DPanelControl, public DTransportWatcher {
public:
    DSongTimeline(const std::string& name, DPanelResourcePtr resource, int index);
    ~DSongTimeline() override;

    const DRiffPlaylist& Playlist() const { return mPlaylist; }
    /// The samples that the full width shows.
    int64_t SongExtent() const { return mExtent; }

    void Handle(const DMessagePtr& message) override;
    void TargetValueChanged(const DMessagePtr& notice) override;
    void TargetRemoved(DNode* node) override;
    void AttachedToWindow() override;
    void TargetChanged() override;
    void Timer() override;
    void Draw(const DRect& update) override;

    void MouseDown(DPoint point, int buttons) override;
    void MouseMoved(DPoint point, int buttons) override;
    void MouseUp(DPoint point, int buttons) override;
    void MouseEnter(DPoint point, int buttons, const DMessagePtr& message) override;
    void MouseExit(DPoint point, int buttons, const DMessagePtr& message) override;

    void TransportChanged() override { Refresh(); }
    void TimeSignatureChanged(int64_t, int64_t) override { Refresh(); }
    void LengthChanged(int64_t) override { Invalidate(); }
    void TransportStopped() override { Refresh(); }

private:
    enum class Gesture { None, Scrubbing, BlockPressed, BlockMoving, DropPreview };

    void Refresh();
    void ForgetRiff(DRiffBay* riff);
    bool UpdateSongExtent();
    bool UpdatePlayhead();
    int64_t PositionAt(float x) const;
    float WidthOf(int64_t samples, float fullWidth) const;

    // Gestures.
    bool CarriesRiff() const { return mGesture == Gesture::BlockMoving || mGesture == Gesture::DropPreview; }
    void SetGesture(Gesture gesture);
    void Scrub(float x);
    void EndScrub();
    void PressBlock(float x);
    void LiftBlock();
    void MoveGhost(float x);
    void InsertCarriedRiff(float x);
    void DragBlockAway(DPoint point);
    void ClearDrag();

    // Into the offscreen, in pixels.
    void RenderOffscreen();
    void DrawRuler(const DRect& ruler);
    void DrawRulerLabels(const DRect& ruler);
    void DrawBlocks(const DRect& lane);
    void DrawGhost(const DRiffBay& riff, const DRect& ruler, const DRect& lane);
    std::shared_ptr<DBitmap> MakeDragImage(const DRiffBay& riff) const;

    // Over it, in logical units.
    void DrawBarWindow(const DTransportNode& transport);
    void DrawPlayhead();

    Gesture mGesture = Gesture::None;
    bool mResumeAfterScrub = false;
    DNodeRef mSelectedRiff;
    int64_t mSelectedStart = 0; // Of the pressed block; while a riff is carried, where it would go.
    float mGhostX = 0;          // In pixels.
    DRiffPlaylist mPlaylist;
    std::unique_ptr<DBitmapContext> mOffscreen;
    bool mOffscreenStale = true;
    float mPlayheadX = 0;
    int64_t mExtent = 0;
    DFont mLabelFont;
    DFont mTitleFont;
    DFont mEmptyFont;
};

} // namespace marrowfen
