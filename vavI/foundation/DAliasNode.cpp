#include "foundation/DAliasNode.h"

namespace marrowfen {

void DAliasNode::SetTarget(DNode* target)
{
    DMessagePtr notice;
    {
        DScopedLock guard(mTargetLock);
        // Both tests: observers have yet to hear of a target that died, and a new node may lie where that one did.
        if (mTarget.Address() == target && mTarget.Get() == target)
            return;
        mTarget = target;
        notice = NoticeFor(target);
    }
    NotifyObservers(notice);
}

void DAliasNode::PrepareNotice(const DNode* target)
{
    DScopedLock guard(mTargetLock);
    NoticeFor(target);
}

const DMessagePtr& DAliasNode::NoticeFor(const DNode* target)
{
    return mNotices.For(target, [&] {
        const DMessagePtr built = MakeMessage(kMsgValueChanged);
        built->SetNode(Path(), target);
        return built;
    });
}

// The notices hold the target under the alias's path.
void DAliasNode::PathChanged()
{
    DScopedLock guard(mTargetLock);
    mNotices.Clear();
}

std::unique_ptr<DNode> DAliasNode::Clone() const
{
    return std::make_unique<DAliasNode>(Name(), GetTarget());
}

void DAliasNode::WriteState(const DMessagePtr& message)
{
    DScopedLock guard(mTargetLock);
    message->SetItem(Path(), std::make_unique<DMsgTemplateItem<DNodeRef>>(ItemTag::Node, mTarget));
}

void DAliasNode::ReadState(const DMessagePtr& message)
{
    if (const auto* target = message->FindObject<DNodeRef>(Path()))
        SetTarget(target->Get());
}

} // namespace marrowfen
