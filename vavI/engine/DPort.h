#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace marrowfen {

class DBay;

enum class PortDirection { Import = 0, Export = 1 };
enum class PortKind { Audio = 1 };

/// A named connection point of a bay. An import has at most one source; an export feeds any number of imports.
///
/// A port belongs to whoever made it, usually as a member of its bay. When it dies it leaves its bay, its links and
/// every queued request, without calling any bay's hooks. Any thread may call Connect and Disconnect for an import of
/// a live tree; everything else is for the engine's thread, or for any one thread while the tree is not live.
class DPort {
public:
    DPort(std::string_view name, PortDirection direction, PortKind kind);
    /// Copies the name, the direction and the kind only.
    DPort(const DPort& other);
    DPort& operator=(const DPort&) = delete;
    virtual ~DPort();

    const std::string& Name() const { return mName; }
    bool IsImport() const { return mDirection == PortDirection::Import; }
    PortKind Kind() const { return mKind; }
    bool HasBay() const { return mBay != nullptr; }
    DBay* Bay() const { return mBay; }
    /// The order key of the bay.
    int64_t Order() const { return mOrder; }

    bool IsConnected() const { return mSource || !mDestinations.empty(); }
    DPort* Source() const { return mSource; }
    const std::vector<DPort*>& Destinations() const { return mDestinations; }

    /// Links an import and an export, given in either order, replacing the import's source. While the import's tree is
    /// live the link is made at the start of the next block. Throws when both have the same direction.
    static void Connect(DPort* a, DPort* b);
    /// Unlinks the import among the two from whatever source it has by then. The other may be null.
    static void Disconnect(DPort* a, DPort* b = nullptr);

    /// Throws, and links nothing, when the link would feed a bay with its own output.
    static void ConnectNow(DPort* importPort, DPort* exportPort);
    static void DisconnectNow(DPort* importPort);
    /// Drops every link of the port at once. Neither the port nor its own bay is told.
    static void DisconnectAll(DPort* port);

    virtual void SetBay(DBay* bay);
    /// Takes the bay's key, and keeps the bays that an export feeds above it.
    void UpdateOrder();

    /// For an import whose source changed: has the next request pass ask again the bays that ask through it.
    virtual void ScheduleRequestsThrough();

    /// Called on both ports after a link was made or removed.
    virtual void Connected(DPort* /*other*/) {}
    virtual void Disconnected(DPort* /*other*/) {}

    /// Performs the queued requests up to the last connect, so that a port which was unlinked and then linked anew
    /// ends up linked.
    virtual void ApplyPendingConnects();
    /// Performs what is left of the queue.
    virtual void ApplyPendingDisconnects();

private:
    void Request(DPort* source);
    void ApplyFirstRequest();
    DPort* Unlink();
    void DropRequests();

    const std::string mName;
    const PortDirection mDirection;
    const PortKind mKind;
    int64_t mOrder = 0;
    DBay* mBay = nullptr;
    DPort* mSource = nullptr;
    std::vector<DPort*> mDestinations;

    // Guarded by DBay::LinkLock.
    std::vector<DPort*> mRequests;  // Of an import: the sources asked for, oldest first. Null asks for none.
    std::vector<DPort*> mAwaitedBy; // Of an export: the imports that have it among their requests.
};

} // namespace marrowfen
