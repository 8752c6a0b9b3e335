#include "engine/DBay.h"

#include "engine/DAudioPort.h"
#include "engine/DBlockCrew.h"
#include "engine/DLooperBay.h"
#include "engine/EngineMessages.h"

#include <algorithm>
#include <utility>

namespace marrowfen {

namespace {

/// By index, since a bay may remove bays while it is being released.
template <class Function>
void ForEachBackwards(const std::vector<DBay*>& bays, Function function)
{
    for (size_t index = bays.size(); index-- > 0;)
        if (index < bays.size())
            function(*bays[index]);
}

} // namespace

DBay::DBay(std::string_view name, std::string_view typeName) : DNode(name, typeName) {}

DBay::DBay(const DBay& other) : DNode(other) {}

DBay::~DBay()
{
    LeaveParentBay();
    while (!mKeptBays.empty())
        mKeptBays.pop_back();
    for (DBay* child : mChildBays) {
        child->mParentBay = nullptr;
        child->SetLooperBayTree(nullptr);
    }
    for (const auto* ports : {&mImports, &mExports})
        for (DPort* port : *ports)
            port->SetBay(nullptr);
}

std::unique_ptr<DNode> DBay::Clone() const
{
    return std::make_unique<DBay>(*this);
}

void DBay::AddPort(DPort* port)
{
    (port->IsImport() ? mImports : mExports).push_back(port);
    port->SetBay(this);
}

void DBay::RemovePort(DPort* port)
{
    port->SetBay(nullptr);
    std::erase(port->IsImport() ? mImports : mExports, port);
}

DPort* DBay::FindPort(std::string_view name, PortDirection direction) const
{
    const auto& ports = direction == PortDirection::Import ? mImports : mExports;
    const auto found = std::ranges::find(ports, name, &DPort::Name);
    return found == ports.end() ? nullptr : *found;
}

void DBay::AddBay(DBay* child)
{
    if (child->mParentBay)
        child->mParentBay->RemoveBay(child);
    AddChild(child);
    {
        // A newcomer taken out of a live tree may bring queued requests with it, and its own marks say so. Marking
        // every newcomer would have the next block search each subtree ever added, a whole song's after it opens.
        const DScopedLock lock(LinkLock());
        child->mParentBay = this;
        if (child->mPendingConnects)
            child->QueuePendingConnect();
        if (child->mPendingDisconnects)
            child->QueuePendingDisconnect();
    }
    if (DLooperBay* root = GetLooperBay()) {
        child->SetLooperBayTree(root);
        const DMessagePtr settings = MakeMessage(kMsgEngineSettings);
        CollectSettings(settings);
        if (!child->IsSetUpFor(*root, settings))
            child->SetupTree(settings);
    }
    child->mSetUpToJoin.reset();
    mChildBays.push_back(child);
    SortChildBays();
    if (child->mOwnRequestDue || child->mRequestDueBelow)
        child->MarkRequestDue();
    ScheduleRequestPass();
    OnBayAdded(child);
}

void DBay::RemoveBay(DBay* child)
{
    if (!child || child->mParentBay != this)
        return;
    RemoveChild(child);
    child->LeaveParentBay();
    if (HasLooperBay()) {
        child->SetLooperBayTree(nullptr);
        child->ReleaseTree();
    }
    OnBayRemoved(child);
}

void DBay::UnlinkBay(DBay* child)
{
    if (!child || child->mParentBay != this)
        return;
    child->LeaveParentBay();
    child->DisconnectAllPorts();
    UnlinkChild(child);
    OnBayRemoved(child);
}

void DBay::TakeApartUnlinked(DBay& bay)
{
    // Until its nodes are all detached, the engine's thread may still be handling a message to one of them.
    bay.Detach();
    bay.SetLooper(nullptr);
    if (bay.HasLooperBay()) {
        bay.SetLooperBayTree(nullptr);
        bay.ReleaseTree();
    }
}

void DBay::SetUpToJoin(DBay& parent)
{
    DLooperBay* root = parent.GetLooperBay();
    if (!root || mParentBay)
        return;
    const uint64_t setups = root->SetupCount();
    const DMessagePtr settings = MakeMessage(kMsgEngineSettings);
    parent.CollectSettings(settings);
    AttachAhead(parent);
    // Init takes the engine's zero and one buffers, and reads its driver.
    SetLooperBayTree(root);
    SetupTree(settings);
    SetLooperBayTree(nullptr);
    mSetUpToJoin.emplace(DEngineSettings::From(settings), setups);
}

bool DBay::IsSetUpFor(const DLooperBay& root, const DMessagePtr& settings) const
{
    return mSetUpToJoin && mSetUpToJoin->first == DEngineSettings::From(settings) &&
           mSetUpToJoin->second == root.SetupCount();
}

void DBay::LeaveParentBay()
{
    const DScopedLock lock(LinkLock());
    if (mParentBay)
        std::erase(mParentBay->mChildBays, this);
    mParentBay = nullptr;
}

void DBay::Suspend()
{
    mSuspended = true;
    OnSuspend();
    NoteTreeNews();
}

void DBay::Resume()
{
    mSuspended = false;
    OnResume();
    NoteTreeNews();
}

void DBay::NoteTreeNews() const
{
    if (DLooperBay* root = GetLooperBay())
        root->NoteNews();
}

void DBay::ProcessTree()
{
    if (mSuspended)
        return;
    // By index, since a bay may add a sibling in its block, as when a take begins.
    for (size_t index = 0; index < mChildBays.size(); ++index)
        mChildBays[index]->ProcessTree();
    Process();
}

void DBay::ProcessTreeDealing(DBlockCrew& crew)
{
    if (mSuspended)
        return;
    DBay* apart[DBlockCrew::kMostBays];
    uint32_t count = 0;
    bool allRested = true;
    for (size_t index = 0; index < mChildBays.size(); ++index) {
        DBay* child = mChildBays[index];
        if (child->RunsApart() && child->Rests())
            continue;
        allRested &= !child->RunsApart() || child->IsSuspended();
        // A subtree whose own subtrees all rested, such as a riff that stands still, is not worth a helper's wake.
        if (child->RunsApart() && !child->IsSuspended() && !child->mChildrenRested && count < DBlockCrew::kMostBays) {
            apart[count++] = child;
            continue;
        }
        if (count > 0)
            crew.ProcessTrees(apart, std::exchange(count, 0));
        // One that reads what those before it give, such as a riff's own strip after its mixer, is asked once they
        // have given it.
        if (child->RunsApart() || !child->Rests())
            child->ProcessTree();
    }
    if (count > 0)
        crew.ProcessTrees(apart, count);
    mChildrenRested = allRested;
    Process();
}

void DBay::SetupTree(const DMessagePtr& settings)
{
    // From a copy, since an Init that makes links also changes the order.
    ForEachBackwards(std::vector(mChildBays), [&](DBay& child) { child.SetupTree(settings); });
    Init(settings);
    NoteTreeNews();
    // What it was asked before it was released asks for nothing now.
    mOwnRequestDue = true;
    mRequestDueBelow = !mChildBays.empty();
}

void DBay::PropagateRequestTree()
{
    const DLooperBay* root = GetLooperBay();
    PropagateRequests(root ? root->mRequestWalk : 0, /*everyBay=*/true);
}

void DBay::PropagateDueRequests()
{
    const DLooperBay* root = GetLooperBay();
    PropagateRequests(root ? root->mRequestWalk : 0, /*everyBay=*/false);
}

/// A bay that the walk passes over is stamped too: news that reaches below it must wait for another walk.
void DBay::PropagateRequests(uint64_t walk, bool everyBay)
{
    mRequestDueBelow = false;
    ForEachBackwards(mChildBays, [walk, everyBay](DBay& child) {
        if (everyBay || child.mOwnRequestDue || child.mRequestDueBelow)
            child.PropagateRequests(walk, everyBay);
        else
            child.mRequestWalk = walk;
    });
    mRequestWalk = walk;
    if (mOwnRequestDue.exchange(false) || everyBay)
        PropagateRequest();
}

void DBay::ReleaseTree()
{
    ForEachBackwards(mChildBays, [](DBay& child) { child.ReleaseTree(); });
    Release();
    // The length belongs to the driver that asked, which may be gone before the next pass asks again.
    for (DPort* port : mExports)
        static_cast<DAudioPort*>(port)->ForgetRequestedLength();
}

void DBay::ResetTree()
{
    for (DBay* child : mChildBays)
        child->ResetTree();
    Reset();
}

void DBay::CatchUpTree()
{
    for (DBay* child : mChildBays)
        child->CatchUpTree();
    CatchUp();
}

void DBay::CollectSettings(const DMessagePtr& settings)
{
    if (mParentBay)
        mParentBay->CollectSettings(settings);
    AddSettings(settings);
}

void DBay::SetLooperBayTree(DLooperBay* looperBay)
{
    for (DBay* child : mChildBays)
        child->SetLooperBayTree(looperBay);
    mLooperBay = looperBay;
}

} // namespace marrowfen
