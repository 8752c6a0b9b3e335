#pragma once

#include "controls/selectors/DSelectorView.h"

namespace marrowfen {

/// The effect editor that the layers of one riff share. Every riff has one and most are never opened, so it builds its
/// panels when it is first shown. The layers' own tab bars may choose an effect before that.
class DLayerEffectEditor : public DSelectorView {
public:
    explicit DLayerEffectEditor(const DRect& frame);

    void Shown() override;
};

} // namespace marrowfen
