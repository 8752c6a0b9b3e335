#pragma once

#include <atomic>
#include <cstdint>
#include <forward_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/DLock.h"
#include "foundation/DMessage.h"
#include "foundation/DMessageFunctor.h"

namespace marrowfen {

class DLooper;

/// The base of every object that has state, takes messages or is seen: a named place in one tree, found by its dotted
/// path (".app.lb.rs.looptp.mode").
///
/// Ownership. Being a child is not being owned: AddChild borrows (a member, say), while MakeChild and AdoptChild also
/// keep the child until this node dies. A node that is destroyed leaves its parent, observers, targets and every
/// queue by itself, but calls no hooks. Detach it first when observers should hear of it, and always when another
/// thread may be handling one of its messages.
///
/// Threads. Any thread may use the tree, the observer links and the sending operations. Handle, and the hooks that it
/// calls, run on the thread of the node's looper. Name, Parent, Looper and the flags take no lock, nor does Path in a
/// looper.
class DNode {
public:
    explicit DNode(std::string_view name, std::string_view typeName = "DNode");
    /// Copies the name and the type name only.
    DNode(const DNode& other);
    DNode& operator=(const DNode&) = delete;
    virtual ~DNode();

    /// A deep copy, without parent, looper or observers. The copy owns its children.
    virtual std::unique_ptr<DNode> Clone() const;

    const std::string& Name() const { return mName; }
    const std::string& TypeName() const { return mTypeName; }
    /// The text stays valid for the node's life, even when the node moves meanwhile. A node outside any looper works
    /// its path out when it is asked for; one in a looper has it ready, so asking allocates nothing.
    const std::string& Path() const
    {
        const std::string* path = mPath;
        return path ? *path : WorkOutPath();
    }
    DNode* Parent() const { return mParent; }
    DLooper* Looper() const { return mLooper; }
    /// The lock shared by all nodes of this node's looper; null (which DScopedLock accepts) without a looper.
    DLockPtr GetLock() const;

    // The tree.

    /// Appends a child, taking it from any other parent. The observers of this node and its ancestors are told.
    void AddChild(DNode* child);
    void AddChild(DNode& child) { AddChild(&child); }
    /// For a large subtree that is to join a live tree, on the thread that built it: gives it, while it has no parent,
    /// the looper and the paths that it will have as a child of `parent`, so that the AddChild that follows, on the
    /// looper's thread, has none of them to work out. Until that AddChild it is not among the parent's children.
    void AttachAhead(DNode& parent);
    /// While it lives, the messages and notices that this thread sends to nodes of `subtree` are handled at once, here,
    /// rather than queued on their looper: for a subtree attached ahead, which is this thread's alone until it joins,
    /// and whose reading would otherwise leave its looper's thread hundreds of notices to handle as it joins.
    class [[nodiscard]] HandledHere {
    public:
        explicit HandledHere(const DNode& subtree);
        HandledHere(const HandledHere&) = delete;
        HandledHere& operator=(const HandledHere&) = delete;
        ~HandledHere();

    private:
        const DNode* const mOuter;
    };

    /// Makes, adds and keeps a child:
    ///     mStatus = MakeChild<DStringNode>("status", "");
    template <class T, class... Arguments>
    T* MakeChild(Arguments&&... arguments)
    {
        return AdoptChild(std::make_unique<T>(std::forward<Arguments>(arguments)...));
    }
    template <class T>
    T* AdoptChild(std::unique_ptr<T> child)
    {
        T* added = child.get();
        Keep(std::move(child));
        AddChild(added);
        return added;
    }

    /// Takes a child out of the tree and drops the messages queued for its subtree. It never destroys the child.
    void RemoveChild(DNode* child);
    /// For a large subtree that leaves a live tree, on the looper's thread: only takes the child out of this node's
    /// children, so that it is found no more. Its nodes keep their looper and paths, and take their messages, until
    /// Detach on another thread takes the subtree apart; no hook is called.
    void UnlinkChild(DNode* child);
    /// RemoveChild, and gives up a child that this node kept. Null for one that it only borrowed.
    std::unique_ptr<DNode> ReleaseChild(DNode* child);
    /// Detaches and removes a child, and destroys it if this node kept it.
    void DestroyChild(DNode* child);

    /// Takes the subtree apart for good: afterwards none of its nodes has children, observers or targets, and all
    /// ignore messages. With `notify` this node's observers get TargetRemoved (those of its descendants always do).
    /// A handler that another thread is running on one of the nodes is given time to return.
    void Detach(bool notify = true);
    bool IsDetaching() const { return mDetaching; }

    size_t ChildCount() const;
    /// Null past the end.
    DNode* ChildAt(size_t index) const;
    /// A copy of the list, so the tree may change while it is walked.
    std::vector<DNode*> Children() const;
    /// The children that are Ts.
    template <class T>
    std::vector<T*> ChildrenOfType() const
    {
        std::vector<T*> matching;
        for (DNode* child : Children())
            if (T* typed = dynamic_cast<T*>(child))
                matching.push_back(typed);
        return matching;
    }

    /// The first child of that name, or null.
    virtual DNode* FindChild(std::string_view name) const;

    /// The node at a path, or null when there is none or it is not a T. "" is this node and a leading dot starts at the
    /// root; "~" is the parent, and "~riff.tempo" starts at the nearest node named "riff", from this one upwards.
    /// A first component equal to this node's own name is skipped. Allocates nothing.
    template <class T = DNode>
    T* FindNode(std::string_view path) const
    {
        return dynamic_cast<T*>(Resolve(path));
    }
    /// The nearest ancestor that is a T, or null.
    template <class T>
    T* FindAncestor() const
    {
        for (DNode* node = Parent(); node; node = node->Parent())
            if (T* typed = dynamic_cast<T*>(node))
                return typed;
        return nullptr;
    }
    DNode* FindRoot() const;

    /// Rebuilds the paths of the subtree.
    void UpdatePath();
    /// Attaches the subtree to a looper, or to none.
    virtual void SetLooper(DLooper* looper);

    // Observers.

    /// The observer gets this node's notices from now on. Adding it again changes nothing.
    void AddObserver(DNode* observer);
    void RemoveObserver(DNode* observer);
    /// Ends this node's observing of a target. With `notify`, TargetRemoved follows on this node's thread.
    void RemoveTarget(DNode* target, bool notify);

    /// Takes no lock, so a setter can ask before it builds a notice.
    bool HasObservers() const { return mHasObservers; }
    /// Whether a notice sent now would reach an observer. In a node and observers that have no looper, as while a riff
    /// is built, none would; only then does it take the tree lock.
    bool HasObserversThatHear() const;
    std::vector<DNode*> Observers() const;
    std::vector<DNode*> Targets() const;

    /// Sends one message to every observer, in the order they came. Observers may come and go meanwhile. Allocates
    /// nothing, and in a turn of the audio thread never waits: a notice that finds the tree lock held waits in the
    /// AudioNoticeOutbox instead, and the later ones behind it.
    void NotifyObservers(const DMessagePtr& message) const;
    /// The same, but sends nothing and gives false rather than wait while another thread holds the tree lock: for
    /// notices that the next one makes good, such as a meter's, from a steady block of the audio thread.
    bool TryNotifyObservers(const DMessagePtr& message) const;

    // Messages.

    /// Queues the message on the target's looper, or on this node's when the target has none; with neither it is lost.
    /// A looper that is not running has the target handle it at once, on this thread. A node kept on the main thread
    /// is the exception: without a running looper of its own, its messages wait on the main loop. A null target is
    /// ignored.
    void SendMessage(DNode* target, const DMessagePtr& message) const;
    /// The same, but sends nothing and gives false rather than wait while another thread holds the tree lock: for a
    /// steady block of the audio thread, which tries again in a later block or leaves it to the next message.
    bool TrySendMessage(DNode* target, const DMessagePtr& message) const;
    /// SendMessage to the node at a path. False when there is none.
    bool SendMessageTo(std::string_view path, const DMessagePtr& message) const;

    /// Runs a function on this node's thread, in turn with its messages; at once when it has no running looper. The
    /// function is dropped if the node is removed, detached or destroyed first, so it may safely capture the node.
    /// (A looper itself still runs what is posted to it once it is detached.)
    /// `lockWindow` is marked busy while it runs.
    template <std::invocable Function>
    void Post(Function function, const DNode* lockWindow = nullptr)
    {
        PostFunction(MakeFunctionMessage(std::move(function), lockWindow));
    }

    /// Turns the core messages into calls of the hooks below. An override passes on the codes it doesn't know.
    virtual void Handle(const DMessagePtr& message);
    virtual void HandleCommand(const std::string& command, const DMessagePtr& message);
    /// A kMsgValueChanged notice from an observed node.
    virtual void TargetValueChanged(const DMessagePtr& message);
    /// An observed node is going away. By now it may be gone: only compare the pointer.
    virtual void TargetRemoved(DNode* target);

    // State. Values are keyed by node path.

    /// What is saved: asks each child, and a node without children writes (or reads) its state.
    virtual void WriteMeta(const DMessagePtr& message);
    virtual void ReadMeta(const DMessagePtr& message);
    /// Everything that a control needs to show the node: asks each child. Nodes that hold a value override these.
    virtual void WriteState(const DMessagePtr& message);
    virtual void ReadState(const DMessagePtr& message);

    /// Whether the user's changes below this node count as changes to the song. Sets the whole subtree.
    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const { return mEnabled; }
    /// Passes the path of a changed node up to the root.
    virtual void MarkModified(const std::string& path);

    virtual void Dump(const std::string& indent) const;

protected:
    virtual void PathChanged() {}
    virtual void ParentChanged(DNode* /*oldParent*/) {}
    virtual void LooperChanged() {}
    virtual void ChildAdded(DNode* /*child*/) {}
    /// Called on the old parent, and then on its looper.
    virtual void ChildRemoved(DNode* /*child*/) {}
    virtual void ObserverAdded(DNode* /*observer*/) {}
    virtual void ObserverRemoved(DNode* /*observer*/) {}

    /// kMsgReadStateEvenIfDisabled. A node that can be disabled overrides it; for the others it is ReadState.
    virtual void ReadStateEvenIfDisabled(const DMessagePtr& message) { ReadState(message); }

    /// For an override of SetEnabled that leaves the children alone.
    void SetOwnEnabled(bool enabled) { mEnabled = enabled; }

    /// For a node that only the main thread may handle, such as a view, and for the nodes below it. Call it from the
    /// constructor. While such a node is in no running looper (before it joins its window, say, or once it has left),
    /// what is sent to it waits on the main loop, and goes with it when it joins a running looper.
    void KeepOnMainThread() { mKeptOnMainThread = true; }

private:
    friend class DLooper;
    friend class DNodeRef;

    struct ObserverLink {
        DNode* node;
        uint64_t serial; // Rises along the list, so that a notice finds its place again after the list changed.
    };

    DNode* Resolve(std::string_view path) const;
    bool Notify(const DMessagePtr& message, bool mayWait) const;
    bool Send(DNode* target, const DMessagePtr& message, bool mayWait) const;
    void Keep(std::unique_ptr<DNode> child);
    /// Gives the children whose paths must follow, as they were when it did.
    std::vector<DNode*> StorePath();
    bool IsAttachedAheadTo(const DNode& parent) const;
    const std::string& WorkOutPath() const;
    const std::string& KeepPath(std::forward_list<std::string>& fresh) const;
    void AnnounceChild(DNode* child) const;
    void DispatchCommand(const DMessagePtr& message);
    void PostFunction(const DMessagePtr& message);
    void Deliver(const DMessagePtr& message);
    void DetachObservers(bool notify);
    void DetachTargets();

    // These need the tree lock.
    void LeaveParent();
    void AttachToLooper(DLooper* looper);
    void UnlinkObserver(DNode* observer);
    DLooper* LooperFor(const DNode& target) const;
    bool IsKeptOnMainThread() const;
    static bool IsHandledHere(const DNode& target);

    const std::string mName;
    const std::string mTypeName;
    const std::shared_ptr<std::atomic<bool>> mAlive;

    mutable std::atomic<const std::string*> mPath = nullptr; // Null until it is worked out.
    std::atomic<DNode*> mParent = nullptr;
    std::atomic<DLooper*> mLooper = nullptr;
    std::atomic<bool> mEnabled = false;
    std::atomic<bool> mDetaching = false;
    std::atomic<bool> mHasObservers = false;
    bool mKeptOnMainThread = false; // Set before any other thread meets the node.

    // Guarded by the tree lock.
    mutable std::forward_list<std::string> mPaths; // Every path it has had: another thread may still be reading one.
    std::vector<DNode*> mChildren;
    std::vector<std::unique_ptr<DNode>> mKept;
    std::vector<ObserverLink> mObservers;
    std::vector<DNode*> mTargets;
    uint64_t mLastObserverSerial = 0;
    size_t mQueuedMessages = 0;
    DNode* mPreviousOfLooper = nullptr; // The nodes of one looper form a list through these.
    DNode* mNextOfLooper = nullptr;
};

} // namespace marrowfen
