/*
 * Joins a selector and a riff watcher into one view: the watcher reports the current riff, and the
 * selector is retargeted to it or to null. Both bases handle notices and removals, so those
 * overrides have to forward to each.
 */
#include "controls/selectors/DCurrentRiffSelectorView.h"

#include "riffs/DCollaboration.h"
#include "riffs/DRiffBay.h"

namespace marrowfen {

void DCurrentRiffSelectorView::AttachedToWindow()
{
    Attach(this);
}

void DCurrentRiffSelectorView::TargetValueChanged(const DMessagePtr& notice)
{
    DCurrentRiffWatcher::TargetValueChanged(notice);
    DSelectorView::TargetValueChanged(notice);
}

void DCurrentRiffSelectorView::TargetRemoved(DNode* node)
{
    DCurrentRiffWatcher::TargetRemoved(node);
    DSelectorView::TargetRemoved(node);
}

void DCurrentRiffSelectorView::CurrentRiffChanged(DRiffBay* riff)
{
    Retarget(riff && MayEdit(*riff) ? riff : nullptr);
}

bool DCurrentRiffSelectorView::MayEdit(const DRiffBay& riff) const
{
    if (Name() == "EffectView")
        return true;
    const auto collaboration = DCollaboration::Current();
    // Outside a session the creator's name plays no part.
    const bool isAnothers = collaboration->IsConnected() && riff.GetCreator() != collaboration->SignedInUserName();
    return !riff.IsSongLayersRiff() && !isAnothers;
}

} // namespace marrowfen
