#pragma once

#include "foundation/DNode.h"
#include "foundation/DNodeNotices.h"

namespace marrowfen {

/// A fixed path that stands for whichever node has a role just now, such as the current riff. Its observers are told
/// when it is pointed elsewhere, by a notice with the new target under the alias's path, which is built once for each
/// target. It is never saved.
class DAliasNode : public DNode {
public:
    explicit DAliasNode(std::string_view name, DNode* target = nullptr) : DNode(name, "DAliasNode"), mTarget(target) {}

    /// Null when there is no target, or it has been destroyed or is not a T.
    template <class T = DNode>
    T* GetTarget() const
    {
        DScopedLock guard(mTargetLock);
        return mTarget.Get<T>();
    }
    void SetTarget(DNode* target);
    /// Builds the notice for a target ahead, so that pointing at it later builds nothing.
    void PrepareNotice(const DNode* target);

    std::unique_ptr<DNode> Clone() const override;
    void SetEnabled(bool) override {}
    void WriteMeta(const DMessagePtr&) override {}
    void WriteState(const DMessagePtr& message) override;
    void ReadState(const DMessagePtr& message) override;

protected:
    void PathChanged() override;

private:
    /// Needs the lock.
    const DMessagePtr& NoticeFor(const DNode* target);

    mutable DLock mTargetLock; // Guards the notices too.
    DNodeRef mTarget;
    DNodeNotices mNotices;
};

} // namespace marrowfen
