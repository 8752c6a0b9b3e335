// The links between bays: making them by name and by message, the order that they impose, and their queue.

#include "engine/DBay.h"

#include "engine/DLooperBay.h"
#include "engine/EngineMessages.h"
#include "foundation/DException.h"

#include <algorithm>

namespace marrowfen {

namespace {

constexpr int32_t kMissingItem = -3;

std::string RequireString(const DMessage& message, const std::string& command, const char* key)
{
    const auto value = message.FindString(key);
    if (!value)
        throw DException(kMissingItem, command + ": Couldn't find " + key);
    return *value;
}

template <class T>
T* RequireFound(T* found, const std::string& what)
{
    if (!found)
        throw DException("DBay::Connect couldn't find " + what);
    return found;
}

} // namespace

void DBay::Connect(std::string_view fromBay, std::string_view exportName, std::string_view toBay,
                   std::string_view importName)
{
    const DBay* from = RequireFound(dynamic_cast<DBay*>(FindChild(fromBay)), "one");
    DPort* exportPort = RequireFound(from->FindPort(exportName, PortDirection::Export), "ex");
    const DBay* to = RequireFound(dynamic_cast<DBay*>(FindChild(toBay)), "two");
    DPort::Connect(RequireFound(to->FindPort(importName, PortDirection::Import), "im"), exportPort);
}

void DBay::Disconnect(std::string_view bay, std::string_view importName)
{
    const DBay* child = RequireFound(dynamic_cast<DBay*>(FindChild(bay)), "bay");
    DPort::Disconnect(RequireFound(child->FindPort(importName, PortDirection::Import), "import"));
}

void DBay::DisconnectAllPorts()
{
    for (const auto* ports : {&mImports, &mExports})
        for (size_t index = 0; index < ports->size(); ++index)
            DPort::DisconnectAll((*ports)[index]);
}

void DBay::Handle(const DMessagePtr& message)
{
    if (IsDetaching())
        return;
    switch (message->What()) {
    case kMsgAddBay:
        return HandleAddBay(*message);
    case kMsgConnectBays:
        return HandleConnect(*message);
    case kMsgDisconnectBay:
        return HandleDisconnect(*message);
    default:
        return DNode::Handle(message);
    }
}

void DBay::HandleAddBay(const DMessage& message)
{
    DBay* bay = message.GetNode<DBay>(kKeyBay);
    if (!bay)
        throw DException(kMissingItem, "BAYADDBAY: Couldn't find bay");
    AddBay(bay);
}

void DBay::HandleConnect(const DMessage& message)
{
    const auto require = [&](const char* key) { return RequireString(message, "BAYCONNECT", key); };
    const std::string fromBay = require(kKeyFromBay);
    const std::string exportName = require(kKeyExport);
    const std::string toBay = require(kKeyToBay);
    Connect(fromBay, exportName, toBay, require(kKeyImport));
}

void DBay::HandleDisconnect(const DMessage& message)
{
    const auto require = [&](const char* key) { return RequireString(message, "BAYDISCONNECT", key); };
    const std::string bay = require(kKeyBay);
    Disconnect(bay, require(kKeyImport));
}

void DBay::SetOrderKey(int64_t key)
{
    mKey = key;
    if (mParentBay)
        mParentBay->SortChildBays();
    for (const auto* ports : {&mImports, &mExports})
        for (DPort* port : *ports)
            port->UpdateOrder();
}

void DBay::SetOrderAfterKey(int64_t key)
{
    if (key >= mKey)
        SetOrderKey(key + 1);
}

void DBay::SetOrderAfterSources()
{
    int64_t key = mKey;
    for (const DPort* port : mImports)
        key = std::max(key, port->Order());
    SetOrderKey(key);
}

void DBay::SortChildBays()
{
    // An insertion sort: the list is nearly in order, equal keys keep their places, and nothing is allocated.
    for (auto next = mChildBays.begin(); next != mChildBays.end(); ++next)
        std::rotate(std::ranges::upper_bound(mChildBays.begin(), next, (*next)->mKey, {}, &DBay::mKey), next, next + 1);
}

DLock& DBay::LinkLock()
{
    static DLock& lock = *new DLock("links"); // Never destroyed: ports may die at exit.
    return lock;
}

void DBay::MarkPending(PendingMark mark)
{
    const DScopedLock lock(LinkLock());
    for (DBay* bay = this; bay; bay = bay->mParentBay)
        bay->*mark = true;
}

void DBay::ApplyPending(PendingMark mark, void (DPort::*apply)())
{
    const DScopedLock lock(LinkLock());
    const auto isMarked = [mark](const DBay* bay) { return (bay->*mark).load(); };

    // Links reorder the children and their hooks may ask for more links, so every search starts anew.
    while ((this->*mark).exchange(false)) {
        for (auto child = std::ranges::find_if(mChildBays, isMarked); child != mChildBays.end();
             child = std::ranges::find_if(mChildBays, isMarked))
            (*child)->ApplyPending(mark, apply);
        for (size_t index = 0; index < mImports.size(); ++index)
            (mImports[index]->*apply)();
    }
}

void DBay::ScheduleRequestPass()
{
    MarkRequestDue();
    if (DLooperBay* root = GetLooperBay())
        root->mRequestPassDue = true;
}

void DBay::NoteRequestChanged()
{
    DLooperBay* root = GetLooperBay();
    if (!root)
        return;
    // Where the walk has been through this bay, or past one above it, the news must travel in another walk.
    for (const DBay* bay = this; bay; bay = bay->mParentBay)
        if (bay->mRequestWalk == root->mRequestWalk)
            root->mLateRequest = true;
    MarkRequestDue();
}

/// Marks the way down to this bay, so that a walk of the due requests finds it.
void DBay::MarkRequestDue()
{
    mOwnRequestDue = true;
    for (DBay* bay = mParentBay; bay; bay = bay->mParentBay)
        bay->mRequestDueBelow = true;
}

} // namespace marrowfen
