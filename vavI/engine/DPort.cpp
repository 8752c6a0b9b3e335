/*
 * Links imports to exports, keeping an import's mSource and its entry in the source's
 * mDestinations in step. Connect and Disconnect only queue a request on the import. Outside a live
 * tree the queue is worked off at once; inside one it waits until the looper bay applies it. The
 * link lock guards the queues, and the bays at both ends are told once a link has changed.
 */
#include "engine/DPort.h"

#include "engine/DLooperBay.h"
#include "foundation/DException.h"

#include <algorithm>
#include <utility>

namespace marrowfen {

namespace {

// A port without a bay, or whose bay has no looper bay above it, counts as not live. Request
// relies on this when it uses mBay unchecked.
bool IsInLiveTree(const DPort& port)
{
    const DLooperBay* root = port.HasBay() ? port.Bay()->GetLooperBay() : nullptr;
    return root && root->IsRunning();
}

/// Whether a signal can travel from one bay to the other. Keys rise downstream, which bounds the search.
bool Feeds(const DBay* from, const DBay* to, std::vector<const DBay*>& visited)
{
    if (from == to)
        return true;
    // A port without a bay ends the path here. The visited list keeps a bay that several paths
    // reach from being searched again for each of them.
    if (!from || from->OrderKey() >= to->OrderKey() || std::ranges::count(visited, from) > 0)
        return false;
    visited.push_back(from);
    for (const DPort* port : from->Exports())
        for (const DPort* destination : port->Destinations())
            if (Feeds(destination->Bay(), to, visited))
                return true;
    return false;
}

void CheckDirections(const DPort& importPort, const DPort& exportPort)
{
    if (!importPort.IsImport() || exportPort.IsImport())
        throw DException("DPort::Connect needs an import and an export: " + importPort.Name() + ", " +
                         exportPort.Name());
}

void CheckForLoop(const DPort& importPort, const DPort& exportPort)
{
    std::vector<const DBay*> visited;
    // The new link runs from the export's bay to the import's, so a path the other way would close
    // a ring. If A feeds B, linking an export of B to an import of A searches from A, finds B and
    // throws. A link within one bay is refused as well.
    if (exportPort.HasBay() && Feeds(importPort.Bay(), exportPort.Bay(), visited))
        throw DException("DPort::Connect would make a loop through " + exportPort.Bay()->Path());
}

void ScheduleRequestPass(const DPort& a, const DPort& b)
{
    for (const DPort* port : {&a, &b})
        if (port->HasBay())
            port->Bay()->ScheduleRequestPass();
}

void TellBayOfUnlink(const DPort& importPort, DPort* formerSource)
{
    if (DBay* bay = importPort.Bay()) {
        bay->SetOrderAfterSources();
        bay->OnPortDisconnected(formerSource);
    }
}

} // namespace

DPort::DPort(std::string_view name, PortDirection direction, PortKind kind)
    : mName(name), mDirection(direction), mKind(kind)
{
}

// Only the description is copied: the new port has no bay, links or requests.
DPort::DPort(const DPort& other) : DPort(other.mName, other.mDirection, other.mKind) {}

DPort::~DPort()
{
    // The bays at either end may be half destroyed themselves, so none of their hooks is called.
    DropRequests();
    if (DPort* source = Unlink())
        source->Disconnected(this);
    // Each Unlink removes its port from mDestinations, which is what ends the loop.
    while (!mDestinations.empty())
        mDestinations.back()->Unlink();
    if (mBay)
        mBay->RemovePort(this);
}

void DPort::SetBay(DBay* bay)
{
    mBay = bay;
    if (bay)
        mOrder = bay->OrderKey();
}

void DPort::UpdateOrder()
{
    if (mBay)
        mOrder = mBay->OrderKey();
    for (const DPort* destination : mDestinations)
        if (destination->mBay)
            destination->mBay->SetOrderAfterKey(mOrder);
}

void DPort::ScheduleRequestsThrough()
{
    if (mBay)
        mBay->ScheduleRequestPass();
}

void DPort::Connect(DPort* a, DPort* b)
{
    // The ports may come in either order. Two of the same direction still fail the check below,
    // swapped or not.
    if (!a->IsImport())
        std::swap(a, b);
    CheckDirections(*a, *b);
    a->Request(b);
}

void DPort::Disconnect(DPort* a, DPort* b)
{
    // Either port may be null. Only the import counts: it loses whatever source it has, and
    // without an import nothing happens.
    DPort* importPort = a && a->IsImport() ? a : b;
    if (importPort && importPort->IsImport())
        importPort->Request(nullptr);
}

void DPort::Request(DPort* source)
{
    const DScopedLock lock(DBay::LinkLock());
    // A null entry stands for an unlink. The order matters: A, null, B leaves the import linked to
    // B.
    mRequests.push_back(source);
    // The source remembers who waits for it, so that its destructor can withdraw the request
    // before the pointer dangles.
    if (source)
        source->mAwaitedBy.push_back(this);

    // Requests left over from a live spell go first, or the next block would undo this one with them.
    if (!IsInLiveTree(*this))
        DPort::ApplyPendingDisconnects();
    else if (source)
        mBay->QueuePendingConnect();
    else
        mBay->QueuePendingDisconnect();
}

void DPort::ApplyPendingConnects()
{
    const DScopedLock lock(DBay::LinkLock());
    // Works from the front until no connect is left, taking the unlinks on the way. Of null, A,
    // null it applies the first two and leaves the last to ApplyPendingDisconnects.
    while (std::ranges::any_of(mRequests, [](const DPort* source) { return source != nullptr; }))
        ApplyFirstRequest();
}

void DPort::ApplyPendingDisconnects()
{
    // Request arrives here already holding this lock, so the lock has to admit its own thread
    // again.
    const DScopedLock lock(DBay::LinkLock());
    while (!mRequests.empty())
        ApplyFirstRequest();
}

void DPort::ApplyFirstRequest()
{
    DPort* source = mRequests.front();
    // The request leaves the queue before it is tried, so one that throws is not tried again.
    mRequests.erase(mRequests.begin());
    if (!source)
        return DisconnectNow(this);
    // Removes one entry only, as the same source may have been asked for several times and has an
    // entry for each.
    source->mAwaitedBy.erase(std::ranges::find(source->mAwaitedBy, this));
    ConnectNow(this, source);
}

void DPort::DropRequests()
{
    const DScopedLock lock(DBay::LinkLock());
    for (DPort* source : mRequests)
        if (source)
            std::erase(source->mAwaitedBy, this);
    for (DPort* waiting : mAwaitedBy)
        std::erase(waiting->mRequests, this);
}

void DPort::ConnectNow(DPort* importPort, DPort* exportPort)
{
    // Both checks come before the old link is cut, so a refused connection leaves the import as it
    // was.
    CheckDirections(*importPort, *exportPort);
    CheckForLoop(*importPort, *exportPort);
    DisconnectNow(importPort);

    importPort->mSource = exportPort;
    exportPort->mDestinations.push_back(importPort);
    ScheduleRequestPass(*importPort, *exportPort);
    importPort->ScheduleRequestsThrough();

    importPort->Connected(exportPort);
    exportPort->Connected(importPort);
    if (DBay* bay = importPort->mBay) {
        // The reading bay is ordered behind its new source before its hook runs.
        bay->SetOrderAfterPort(exportPort);
        bay->OnPortConnected(exportPort);
    }
    if (DBay* bay = exportPort->mBay)
        bay->OnPortConnected(importPort);
}

void DPort::DisconnectNow(DPort* importPort)
{
    // The link is gone at both ends before any hook is called, so the hooks get the former partner
    // as an argument. An import without a source calls none.
    DPort* source = importPort->Unlink();
    if (!source)
        return;
    importPort->Disconnected(source);
    source->Disconnected(importPort);
    TellBayOfUnlink(*importPort, source);
    if (DBay* bay = source->mBay)
        bay->OnPortDisconnected(importPort);
}

void DPort::DisconnectAll(DPort* port)
{
    if (DPort* source = port->Unlink())
        source->Disconnected(port);

    while (!port->mDestinations.empty()) {
        DPort* destination = port->mDestinations.front();
        // Unlinking comes before the hooks, so the list shrinks even when one of them throws.
        destination->Unlink();
        try {
            destination->Disconnected(port);
            TellBayOfUnlink(*destination, port);
        } catch (...) {
            // The port is about to go, so its other consumers must be freed all the same.
            DException::Log(DException::FromCurrent());
        }
    }
}

/// Gives the former source, or null.
DPort* DPort::Unlink()
{
    // Clearing mSource first makes a second call harmless: it finds null and changes nothing.
    DPort* source = std::exchange(mSource, nullptr);
    if (source) {
        std::erase(source->mDestinations, this);
        // The source is about to lose its mark, although it may have other consumers, which must ask again.
        ScheduleRequestPass(*this, *source);
        for (DPort* other : source->mDestinations)
            other->ScheduleRequestsThrough();
    }
    return source;
}

} // namespace marrowfen
