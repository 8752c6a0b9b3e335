/*
 * Finds the alias node that stands for the current riff, has the owner observe it, and turns its
 * notices into calls of CurrentRiffChanged.
 */
#include "controls/selectors/DCurrentRiffWatcher.h"

#include "foundation/DAliasNode.h"
#include "riffs/DRiffBay.h"
#include "riffs/song/SongMessages.h"

namespace marrowfen {

void DCurrentRiffWatcher::Attach(DNode* owner)
{
    auto* alias = owner->FindNode<DAliasNode>(kPathCurrentRiffAlias);
    if (!alias)
        return;
    mRiffAlias = alias;
    alias->AddObserver(owner);
    if (auto* riff = alias->GetTarget<DRiffBay>())
        CurrentRiffChanged(riff);
}

void DCurrentRiffWatcher::TargetValueChanged(const DMessagePtr& notice)
{
    // The alias's path is the key of the riff in a notice; notices without a riff there are
    // ignored.
    const DNode* alias = mRiffAlias.Get();
    if (auto* riff = alias ? notice->GetNode<DRiffBay>(alias->Path()) : nullptr)
        CurrentRiffChanged(riff);
}

void DCurrentRiffWatcher::TargetRemoved(DNode* node)
{
    if (node == mRiffAlias.Address())
        mRiffAlias = {};
}

} // namespace marrowfen
