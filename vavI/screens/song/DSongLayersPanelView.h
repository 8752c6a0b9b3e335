#pragma once

#include "controls/DPanelView.h"

namespace marrowfen {

/// Stands for the song-layers riff, its target, in the riff list. A click makes that riff the current one.
class DSongLayersPanelView : public DPanelView {
public:
    explicit DSongLayersPanelView(DPanelResourcePtr resource);

    void SetHighlighted(bool highlighted);

    void MouseDown(DPoint point, int buttons) override;
};

} // namespace marrowfen
