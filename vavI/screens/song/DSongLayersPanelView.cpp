/*
 * Clicking the panel posts its target riff to the riff switcher, and does nothing if no switcher
 * is found. Highlighting picks backdrop 2 instead of 1 and asks for a repaint, since the image has
 * changed.
 */
#include "screens/song/DSongLayersPanelView.h"

#include "riffs/DRiffBay.h"
#include "riffs/song/DRiffSwitcher.h"

namespace marrowfen {

namespace {

constexpr int kNormalBackdrop = 1;
constexpr int kHighlightedBackdrop = 2;

} // namespace

DSongLayersPanelView::DSongLayersPanelView(DPanelResourcePtr resource) : DPanelView("songlayers", std::move(resource))
{
}

void DSongLayersPanelView::SetHighlighted(bool highlighted)
{
    SetBackdropIndex(highlighted ? kHighlightedBackdrop : kNormalBackdrop);
    Invalidate();
}

void DSongLayersPanelView::MouseDown(DPoint, int)
{
    if (auto* switcher = FindNode<DRiffSwitcher>(kPathSwitcher))
        switcher->PostSelectRiff(Target<DRiffBay>());
}

} // namespace marrowfen
