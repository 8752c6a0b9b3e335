#pragma once

#include "foundation/DMessage.h"
#include "foundation/DNodeRef.h"

#include <vector>

namespace marrowfen {

/// Notices that each tell of one node, built once for each node and sent again whenever that node comes back, so that
/// telling of the same few nodes over and over, as a song's switches do on the audio thread, takes nothing from the
/// heap. A notice is never changed once it is built, so one that observers still hold may go out again.
///
/// One thread at a time, or under the owner's lock.
class DNodeNotices {
public:
    /// The notice for the node, which may be null: `build` makes it the first time. The notices of nodes that have
    /// been destroyed are dropped then.
    template <class Build>
    const DMessagePtr& For(const DNode* node, Build build)
    {
        // Both tests, as a new node may lie where a destroyed one did.
        for (const Kept& kept : mKept)
            if (kept.node.Address() == node && kept.node.Get() == node)
                return kept.notice;
        std::erase_if(mKept, [](const Kept& kept) { return kept.node.Address() && !kept.node; });
        return mKept.emplace_back(Kept{node, build()}).notice;
    }

    /// For notices that would no longer be built the same, as when their keys hold a path that has changed.
    void Clear() { mKept.clear(); }

private:
    struct Kept {
        DNodeRef node;
        DMessagePtr notice;
    };

    std::vector<Kept> mKept;
};

} // namespace marrowfen
