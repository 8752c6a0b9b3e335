#pragma once

#include "engine/DEngineSettings.h"
#include "engine/DPort.h"
#include "foundation/DNode.h"

#include <optional>
#include <utility>

namespace marrowfen {

class DBlockCrew;
class DLooperBay;

/// The unit of audio processing: a node with ports, and perhaps child bays.
///
/// Order. Linking an export to an import raises the importing bay's key above the exporting one's. A bay processes its
/// children by ascending key and then itself, so consumers run after their sources; requests travel the other way.
///
/// Ownership. A bay borrows its ports and the children given to AddBay, and keeps those made by MakeBay. Bays and
/// ports may die in any order: each takes itself out of the graph, calling no hooks.
///
/// Threads. A live tree is changed on the engine's thread, that is, by message handlers and posted functions. Only
/// Connect, Disconnect, Suspend and Resume are safe elsewhere. A tree that is not live may be changed by any one
/// thread.
class DBay : public DNode {
public:
    explicit DBay(std::string_view name, std::string_view typeName = "DBay");
    /// Copies the name and the type name only.
    DBay(const DBay& other);
    ~DBay() override;

    std::unique_ptr<DNode> Clone() const override;
    /// kMsgAddBay, kMsgConnectBays and kMsgDisconnectBay.
    void Handle(const DMessagePtr& message) override;

    // Ports.

    void AddPort(DPort* port);
    void AddPort(DPort& port) { AddPort(&port); }
    void RemovePort(DPort* port);
    /// Null when there is none.
    DPort* FindPort(std::string_view name, PortDirection direction) const;
    const std::vector<DPort*>& Imports() const { return mImports; }
    const std::vector<DPort*>& Exports() const { return mExports; }
    void DisconnectAllPorts();

    /// Links an export of one direct child to an import of another. Throws when a name is unknown.
    void Connect(std::string_view fromBay, std::string_view exportName, std::string_view toBay,
                 std::string_view importName);
    void Disconnect(std::string_view bay, std::string_view importName);

    // The tree.

    /// Under a looper bay the child's subtree is also set up, unless SetUpToJoin has already done so for the engine as
    /// it is now.
    void AddBay(DBay* child);
    void AddBay(DBay& child) { AddBay(&child); }
    /// Makes, adds and keeps a child, which lives as long as this bay.
    template <class T, class... Arguments>
    T* MakeBay(Arguments&&... arguments)
    {
        auto child = std::make_unique<T>(std::forward<Arguments>(arguments)...);
        T* added = child.get();
        mKeptBays.push_back(std::move(child));
        AddBay(added);
        return added;
    }
    /// Under a looper bay the child's subtree is also released. Its links stay: call DisconnectAllPorts first.
    void RemoveBay(DBay* child);
    /// For a large subtree that leaves a live tree, on the engine's thread: takes the child out of the running tree and
    /// drops its own links, which is all that the next block must not find. Detaching and releasing its thousands of
    /// nodes is left to TakeApartUnlinked, on another thread.
    void UnlinkBay(DBay* child);
    /// For a bay that UnlinkBay took out, on another thread than the engine's while the engine runs: detaches its
    /// subtree, which waits for any handler that the engine's thread is running on it and drops what is queued for it,
    /// and then releases it.
    static void TakeApartUnlinked(DBay& bay);
    /// Sets up this bay's subtree, which is in no tree yet, as AddBay under `parent` would, on the thread that is
    /// about to post the add, so that the engine's thread only links it in.
    void SetUpToJoin(DBay& parent);

    DBay* GetParentBay() const { return mParentBay; }
    /// In processing order.
    const std::vector<DBay*>& ChildBays() const { return mChildBays; }
    DNode* FindChildNode(std::string_view name) const { return FindChild(name); }
    bool HasLooperBay() const { return GetLooperBay() != nullptr; }
    DLooperBay* GetLooperBay() const { return mLooperBay; }

    /// A suspended bay and its children are not processed. Their exports keep what they last published.
    void Suspend();
    void Resume();
    bool IsSuspended() const { return mSuspended; }
    /// Whether its subtree shares nothing with its siblings' within a block, so that another thread may process it.
    bool RunsApart() const { return mRunsApart; }
    void SetRunsApart(bool apart) { mRunsApart = apart; }

    // What a subclass does.

    /// Adds to the settings that the bays below this one are given.
    virtual void AddSettings(const DMessagePtr& /*settings*/) {}
    /// Makes buffers and gives imports their defaults (see DEngineSettings::From). It may be called again without a
    /// Release, and with empty settings, when the looper bay has no zero or one buffer yet either.
    virtual void Init(const DMessagePtr& /*settings*/) {}
    /// Frees what Init made and clears the ports that point into it. It may be called without an Init.
    virtual void Release() {}
    /// Forgets tails and filter states.
    virtual void Reset() {}
    /// Asks the sources of the imports for what the requested exports need. Runs when the graph has changed.
    virtual void PropagateRequest() {}
    /// Computes one block, on the audio thread.
    virtual void Process() {}

    /// Asked by a parent that deals its children, before this block: whether the block would change nothing in the
    /// subtree nor in what its exports carry, as when no signal reaches it and nothing in it sounds. The parent then
    /// passes it over. A subtree that may rest for some blocks calls CatchUpTree before the next block that it runs.
    virtual bool Rests() { return false; }
    /// What the blocks that passed a bay over would have left in it, taken up at once.
    virtual void CatchUp() {}

    virtual void OnSuspend() {}
    virtual void OnResume() {}
    virtual void OnBayAdded(DBay* /*child*/) {}
    virtual void OnBayRemoved(DBay* /*child*/) {}
    /// These are given the port at the other end.
    virtual void OnPortConnected(DPort* /*other*/) {}
    virtual void OnPortDisconnected(DPort* /*other*/) {}

    // The passes over a subtree. Each reaches the children before the bay itself.

    virtual void ProcessTree();
    /// ProcessTree, dealing each run of children that run apart among the crew.
    void ProcessTreeDealing(DBlockCrew& crew);
    void SetupTree(const DMessagePtr& settings);
    /// Asks every bay.
    void PropagateRequestTree();
    /// Asks only the bays that are due, and passes over the subtrees that hold none.
    void PropagateDueRequests();
    void ReleaseTree();
    void ResetTree();
    void CatchUpTree();
    /// AddSettings of every bay from the root down to this one.
    void CollectSettings(const DMessagePtr& settings);
    void SetLooperBayTree(DLooperBay* looperBay);

    // Order keys, which only ever grow.

    int64_t OrderKey() const { return mKey; }
    void SetOrderKey(int64_t key);
    void SetOrderAfterKey(int64_t key);
    void SetOrderAfterPort(const DPort* exportPort) { SetOrderAfterKey(exportPort->Order()); }
    void SetOrderAfterSources();

    // Queued links, for ports and the looper bay.

    /// Guards the queued requests of every port.
    static DLock& LinkLock();
    /// These mark the way from the root down to this bay.
    void QueuePendingConnect() { MarkPending(&DBay::mPendingConnects); }
    void QueuePendingDisconnect() { MarkPending(&DBay::mPendingDisconnects); }
    void ApplyPendingConnects() { ApplyPending(&DBay::mPendingConnects, &DPort::ApplyPendingConnects); }
    void ApplyPendingDisconnects() { ApplyPending(&DBay::mPendingDisconnects, &DPort::ApplyPendingDisconnects); }
    /// Has a request pass ask this bay before the next block.
    void ScheduleRequestPass();
    /// For ports: one of this bay's exports is asked for something new, so this bay must pass it on.
    void NoteRequestChanged();

protected:
    bool HasPendingLinks() const { return mPendingConnects || mPendingDisconnects; }
    /// Whether the last ProcessTreeDealing found every child that runs apart at rest or suspended.
    bool ChildrenRested() const { return mChildrenRested; }
    /// Tells the looper bay, if there is one, of a change that a subtree resting as a whole must wake for.
    void NoteTreeNews() const;

private:
    using PendingMark = std::atomic<bool> DBay::*;

    void MarkPending(PendingMark mark);
    void MarkRequestDue();
    void PropagateRequests(uint64_t walk, bool everyBay);
    void ApplyPending(PendingMark mark, void (DPort::*apply)());
    void SortChildBays();
    void LeaveParentBay();
    bool IsSetUpFor(const DLooperBay& root, const DMessagePtr& settings) const;
    void HandleAddBay(const DMessage& message);
    void HandleConnect(const DMessage& message);
    void HandleDisconnect(const DMessage& message);

    int64_t mKey = 0;
    uint64_t mRequestWalk = 0; // The last walk of the looper bay's requests that asked this bay or passed it over.
    // Walked on the engine's thread, and marked there or by a port that dies elsewhere. A bay is due from its set-up.
    std::atomic<bool> mOwnRequestDue = true;
    std::atomic<bool> mRequestDueBelow = false;
    DBay* mParentBay = nullptr;
    std::atomic<DLooperBay*> mLooperBay = nullptr;
    // What SetUpToJoin set the subtree up for: the engine's settings, and its set-up count.
    std::optional<std::pair<DEngineSettings, uint64_t>> mSetUpToJoin;
    std::atomic<bool> mSuspended = false;
    bool mRunsApart = false;
    // Whether the last ProcessTreeDealing found every child that runs apart at rest. The thread that processes it.
    bool mChildrenRested = false;
    std::atomic<bool> mPendingConnects = false;
    std::atomic<bool> mPendingDisconnects = false;
    std::vector<DPort*> mImports;
    std::vector<DPort*> mExports;
    std::vector<DBay*> mChildBays;
    std::vector<std::unique_ptr<DBay>> mKeptBays;
};

} // namespace marrowfen
