#pragma once

#include "controls/DPanelControl.h"
#include "engine/transport/DTransportNode.h"
#include "engine/transport/DTransportWatcher.h"
#include "windowing/graphics/DBitmap.h"

namespace marrowfen {

/// The bar ruler of the riff recorder; its target is a transport. A click moves a stopped transport. One whose length
/// is fixed is as long as the song, so it is shown through a window of eight bars that moves with the playhead.
///
/// The application's status text, while there is one, is drawn over the ruler.
class DRiffTimeline : public DPanelControl, public DTransportWatcher {
public:
    DRiffTimeline(const std::string& name, DPanelResourcePtr resource, int index);
    ~DRiffTimeline() override;

    /// In logical units from the left edge.
    float PlayheadX() const { return mPlayheadX; }

    /// Throws if the skin's wallpapers are missing.
    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void TargetChanged() override;
    void TargetValueChanged(const DMessagePtr& notice) override;
    void TargetRemoved(DNode* node) override;
    void Draw(const DRect& update) override;
    void MouseDown(DPoint point, int buttons) override;
    void Timer() override;

    void TransportChanged() override;
    void TimeSignatureChanged(int64_t numerator, int64_t denominator) override;
    void LengthChanged(int64_t bars) override;
    void TransportStopped() override;
    void TransportPlaying() override;
    void TransportRecording() override;

private:
    /// The part of the transport that the ruler spans.
    struct Span {
        bool isWindow = false;
        int64_t bars = 0;
        int64_t beatsPerBar = 0;
        int64_t ticks = 0;
        int64_t firstTick = 0;

        bool operator==(const Span&) const = default;
    };

    void LoadWallpaper();
    void ObserveStatus();
    DTransportNode& ShownTransport();
    Span CurrentSpan();
    void UpdatePlayhead();
    DRect PlayheadRect() const;

    void RenderRuler();
    float GridX(int64_t line, int64_t lineCount) const;
    void DrawBeats();
    void DrawBars();
    void DrawBarNumbers();
    void DrawPlayhead();
    void DrawStatus();

    DBitmap mWallpaper;
    std::unique_ptr<DBitmapContext> mRuler;
    DFont mLabelFont;
    Span mSpan;
    bool mRulerIsStale = true;
    float mPlayheadX = 0;

    DNodeRef mStatusNode;
    std::string mStatusText = "STARTING UP...";

    DTransportNode mDummyTransport; // Shown until a real one is bound.
};

} // namespace marrowfen
