#include "foundation/DNode.h"

#include <algorithm>
#include <deque>

#include "foundation/DLooper.h"
#include "foundation/DebugLog.h"
#include "foundation/ScopeGuard.h"
#include "foundation/TreeLock.h"

namespace marrowfen {
namespace {

constexpr char kPathSeparator = '.';
constexpr char kClimb = '~';

/// Whether `path` is that of a child named `name` of the node at `parentPath`.
bool IsPathOfChild(std::string_view path, std::string_view parentPath, std::string_view name)
{
    return path.size() == parentPath.size() + 1 + name.size() && path.starts_with(parentPath) &&
           path[parentPath.size()] == kPathSeparator && path.ends_with(name);
}

/// In one allocation: a riff that joins the song has the paths of its thousands of nodes worked out on the audio
/// thread, where growing each would free as many buffers.
std::string JoinPath(std::string_view parentPath, std::string_view name)
{
    std::string path;
    path.reserve(parentPath.size() + 1 + name.size());
    path.append(parentPath).append(1, kPathSeparator).append(name);
    return path;
}

/// Walks the components of a dotted path, skipping empty ones.
class PathCursor {
public:
    explicit PathCursor(std::string_view path) : mRest(path) { Advance(); }

    bool AtEnd() const { return mCurrent.empty(); }
    std::string_view Current() const { return mCurrent; }

    void Advance()
    {
        mRest.remove_prefix(std::min(mRest.find_first_not_of(kPathSeparator), mRest.size()));
        mCurrent = mRest.substr(0, mRest.find(kPathSeparator));
        mRest.remove_prefix(mCurrent.size());
    }

private:
    std::string_view mCurrent;
    std::string_view mRest;
};

DNode* FindPathComponents(DNode* node, PathCursor cursor)
{
    while (node && !cursor.AtEnd() && cursor.Current().front() == kClimb) {
        const std::string_view ancestor = cursor.Current().substr(1);
        if (ancestor.empty())
            return node->Parent();
        if (ancestor == node->Name())
            cursor.Advance();
        else
            node = node->Parent();
    }
    if (node && cursor.Current() == node->Name())
        cursor.Advance();
    for (; node && !cursor.AtEnd(); cursor.Advance())
        node = node->FindChild(cursor.Current());
    return node;
}

} // namespace

DNode::DNode(std::string_view name, std::string_view typeName)
    : mName(name), mTypeName(typeName), mAlive(std::make_shared<std::atomic<bool>>(true))
{
}

DNode::DNode(const DNode& other) : DNode(other.mName, other.mTypeName) {}

// No hook is called from here: the parent or an observer is often the very object whose members are being destroyed.
DNode::~DNode()
{
    {
        DScopedLock guard(TreeLock());
        *mAlive = false;
        LeaveParent();
        AttachToLooper(nullptr);
        while (!mChildren.empty())
            mChildren.back()->LeaveParent();
        while (!mObservers.empty())
            UnlinkObserver(mObservers.back().node);
        while (!mTargets.empty())
            mTargets.back()->UnlinkObserver(this);
    }
    DLooper::DropMessagesEverywhere(this);
    DNodeVisit::AwaitOthers(this);

    // Newest first, like members: a later child may lean on an earlier one.
    while (!mKept.empty())
        mKept.pop_back();
}

std::unique_ptr<DNode> DNode::Clone() const
{
    auto copy = std::make_unique<DNode>(*this);
    for (const DNode* child : Children())
        copy->AdoptChild(child->Clone());
    return copy;
}

DLockPtr DNode::GetLock() const
{
    DScopedLock guard(TreeLock());
    const DLooper* looper = mLooper;
    return looper ? looper->mOwnLock : nullptr;
}

void DNode::AddChild(DNode* child)
{
    if (!child)
        return;
    DNode* const oldParent = child->Parent();
    if (oldParent && !child->IsAttachedAheadTo(*this))
        oldParent->RemoveChild(child);
    {
        DScopedLock looperGuard(GetLock());
        {
            DScopedLock guard(TreeLock());
            mChildren.push_back(child);
            child->mParent = this;
        }
        child->UpdatePath();
        child->ParentChanged(oldParent);
        child->SetLooper(Looper());
    }
    ChildAdded(child);
    if (Looper())
        AnnounceChild(child);
}

void DNode::AttachAhead(DNode& parent)
{
    {
        DScopedLock guard(TreeLock());
        if (mParent)
            return;
        mParent = &parent;
    }
    // As AddChild does: paths worked out before, as the root of its own tree, are let go of first.
    UpdatePath();
    SetLooper(parent.Looper());
}

bool DNode::IsAttachedAheadTo(const DNode& parent) const
{
    DScopedLock guard(TreeLock());
    return mParent == &parent && std::ranges::find(parent.mChildren, this) == parent.mChildren.end();
}

void DNode::AnnounceChild(DNode* child) const
{
    DMessagePtr notice;
    for (const DNode* node = this; node; node = node->Parent()) {
        if (!node->HasObservers())
            continue;
        if (!notice)
            notice = MakeMessage(kMsgValueChanged, {{kKeyNodeAdded, child}});
        node->NotifyObservers(notice);
    }
}

void DNode::Keep(std::unique_ptr<DNode> child)
{
    DScopedLock guard(TreeLock());
    mKept.push_back(std::move(child));
}

void DNode::RemoveChild(DNode* child)
{
    if (!child)
        return;
    {
        DScopedLock looperGuard(GetLock());
        DNode* const oldParent = child->Parent();
        {
            DScopedLock guard(TreeLock());
            child->LeaveParent();
        }
        child->UpdatePath();
        child->ParentChanged(oldParent);
        child->SetLooper(nullptr);
    }
    ChildRemoved(child);
    if (DNode* looper = Looper())
        looper->ChildRemoved(child);
}

void DNode::UnlinkChild(DNode* child)
{
    DScopedLock guard(TreeLock());
    if (child && child->mParent == this)
        child->LeaveParent();
}

std::unique_ptr<DNode> DNode::ReleaseChild(DNode* child)
{
    RemoveChild(child);

    DScopedLock guard(TreeLock());
    const auto kept = std::find_if(mKept.begin(), mKept.end(), [&](const auto& node) { return node.get() == child; });
    if (kept == mKept.end())
        return nullptr;
    std::unique_ptr<DNode> released = std::move(*kept);
    mKept.erase(kept);
    return released;
}

void DNode::DestroyChild(DNode* child)
{
    if (!child)
        return;
    child->Detach(true);
    ReleaseChild(child).reset();
}

void DNode::LeaveParent()
{
    if (DNode* parent = mParent.exchange(nullptr))
        std::erase(parent->mChildren, this);
}

void DNode::Detach(bool notify)
{
    if (mDetaching.exchange(true))
        return;
    DNodeVisit::AwaitOthers(this);

    while (DNode* child = ChildAt(0)) {
        const DNodeRef childStillThere(child);
        child->Detach(true);
        // An observer that hears of a node's going may destroy it on the spot.
        if (childStillThere)
            RemoveChild(child);
    }
    const DNodeRef stillThere(this);
    DetachObservers(notify);
    if (stillThere)
        DetachTargets();
}

size_t DNode::ChildCount() const
{
    DScopedLock guard(TreeLock());
    return mChildren.size();
}

DNode* DNode::ChildAt(size_t index) const
{
    DScopedLock guard(TreeLock());
    return index < mChildren.size() ? mChildren[index] : nullptr;
}

std::vector<DNode*> DNode::Children() const
{
    DScopedLock guard(TreeLock());
    return mChildren;
}

DNode* DNode::FindChild(std::string_view name) const
{
    if (name.empty())
        return nullptr;
    DScopedLock guard(TreeLock());
    for (DNode* child : mChildren)
        if (child->mName == name)
            return child;
    return nullptr;
}

DNode* DNode::FindRoot() const
{
    auto* node = const_cast<DNode*>(this);
    while (DNode* parent = node->Parent())
        node = parent;
    return node;
}

DNode* DNode::Resolve(std::string_view path) const
{
    DNode* start = path.starts_with(kPathSeparator) ? FindRoot() : const_cast<DNode*>(this);
    return FindPathComponents(start, PathCursor(path));
}

void DNode::UpdatePath()
{
    for (DNode* child : StorePath())
        child->UpdatePath();
    PathChanged();
}

// A subtree is mostly built from the leaves up, outside any looper; working out every path at once would make each
// node's path again for every level that is added above it. A path is only ever worked out after its parent's, so
// below a node outside a looper whose path is not known, none is known, and the walk stops there.
std::vector<DNode*> DNode::StorePath()
{
    std::forward_list<std::string> fresh; // Built outside the lock, which the audio thread may be waiting for.
    if (Looper()) {
        const DNode* parent = Parent();
        const std::string_view parentPath = parent ? std::string_view(parent->Path()) : std::string_view();
        // Then the paths below are still right too, as for a subtree attached ahead.
        if (const std::string* path = mPath; path && IsPathOfChild(*path, parentPath, mName))
            return {};
        fresh.push_front(JoinPath(parentPath, mName));
    }

    DScopedLock guard(TreeLock());
    if (!fresh.empty())
        KeepPath(fresh);
    else if (!mPath.exchange(nullptr))
        return {};
    return mChildren;
}

const std::string& DNode::WorkOutPath() const
{
    for (;;) {
        const DNode* parent = Parent();
        const std::string* parentPath = parent ? &parent->Path() : nullptr;
        std::forward_list<std::string> fresh;
        fresh.push_front(JoinPath(parentPath ? *parentPath : std::string_view(), mName));

        DScopedLock guard(TreeLock());
        if (const std::string* path = mPath)
            return *path;
        // Otherwise the node or an ancestor moved meanwhile.
        if (Parent() == parent && (!parent || parent->mPath == parentPath))
            return KeepPath(fresh);
    }
}

/// Needs the tree lock.
const std::string& DNode::KeepPath(std::forward_list<std::string>& fresh) const
{
    const auto known = std::find(mPaths.begin(), mPaths.end(), fresh.front());
    mPath = known != mPaths.end() ? &*known : &fresh.front();
    if (known == mPaths.end())
        mPaths.splice_after(mPaths.before_begin(), fresh);
    return *mPath;
}

void DNode::SetLooper(DLooper* looper)
{
    // A riff joins the song on the audio thread, with thousands of nodes: each level of the walk reuses its list.
    thread_local std::deque<std::vector<DNode*>> childrenAtDepth;
    thread_local size_t depth = 0;
    if (childrenAtDepth.size() == depth)
        childrenAtDepth.emplace_back();
    std::vector<DNode*>& children = childrenAtDepth[depth];
    {
        DScopedLock guard(TreeLock());
        // Every node of a subtree has the looper of its root, so the rest has it too.
        if (mLooper == looper)
            return;
        AttachToLooper(looper);
        if (looper && mQueuedMessages > 0)
            looper->ClaimFromMainLooper(this);
        children = mChildren;
    }
    if (looper)
        Path(); // From now on the audio thread may ask for it.
    {
        ++depth;
        const ScopeGuard back([] { --depth; });
        for (DNode* child : children)
            child->SetLooper(looper);
    }
    children.clear();
    LooperChanged();
}

void DNode::AttachToLooper(DLooper* looper)
{
    DLooper* const previous = mLooper.exchange(looper);
    if (previous == looper)
        return;
    if (previous)
        previous->NodeLeft(this);
    if (looper)
        looper->NodeAttached(this);
}

void DNode::WriteMeta(const DMessagePtr& message)
{
    const auto children = Children();
    if (children.empty())
        WriteState(message);
    for (DNode* child : children)
        child->WriteMeta(message);
}

void DNode::ReadMeta(const DMessagePtr& message)
{
    if (ChildCount() == 0) {
        ReadState(message);
        return;
    }
    // By index, since a value that is read may make its observers add or destroy children.
    for (size_t index = 0; DNode* child = ChildAt(index); ++index)
        child->ReadMeta(message);
}

void DNode::WriteState(const DMessagePtr& message)
{
    for (DNode* child : Children())
        child->WriteState(message);
}

void DNode::ReadState(const DMessagePtr& message)
{
    for (size_t index = 0; DNode* child = ChildAt(index); ++index)
        child->ReadState(message);
}

void DNode::SetEnabled(bool enabled)
{
    for (DNode* child : Children())
        child->SetEnabled(enabled);
    SetOwnEnabled(enabled);
}

void DNode::MarkModified(const std::string& path)
{
    if (DNode* parent = Parent())
        parent->MarkModified(path);
}

void DNode::Dump(const std::string& indent) const
{
    DebugTrace("%s%s : %s\n", indent, Path(), mTypeName);
    for (const DNode* child : Children())
        child->Dump("\t");
}

} // namespace marrowfen
