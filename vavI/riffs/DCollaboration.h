#pragma once

#include "foundation/DMessage.h"
#include "foundation/parameters/ActiveRiffBridge.h"
#include "riffs/RiffsMessages.h"

#include <memory>
#include <string>

namespace marrowfen {

class DRiffBay;

/// All that riffs, layers and the switcher know of Jamlace. This class itself is a musician working alone; the
/// collaboration client installs a subclass.
///
/// Any thread may ask, the audio thread too, so an override answers from memory.
class DCollaboration {
public:
    virtual ~DCollaboration() = default;

    /// Never null.
    static std::shared_ptr<DCollaboration> Current();
    /// Null goes back to working alone.
    static void Install(std::shared_ptr<DCollaboration> collaboration);

    /// The bridge while a shared song is open, else null. Change reports and layer messages are sent to it.
    static DNode* SyncTarget() { return ActiveRiffBridge(); }
    static bool IsSessionActive() { return SyncTarget() != nullptr; }

    /// AccountName as it was when first asked for: the default creator of layers and the default signed-in name.
    static const std::string& LocalAccountName();

    /// Whether there is a bridge, and its connection to the server is up.
    virtual bool IsConnected() const { return false; }
    /// Whether the user is logged in to the tracker, with or without a shared song.
    virtual bool IsAuthenticated() const { return false; }
    /// The node that takes the tracker client's commands; null when there is none.
    virtual DNode* TrackerClient() const { return nullptr; }
    /// The folder whose relative paths name files on the wire.
    virtual std::string RootPath() const { return {}; }
    virtual int64_t ClientId() const { return kLocalOrigin; }
    virtual std::string SignedInUserName() const { return LocalAccountName(); }
    virtual int MusicianCount() const { return 0; }

    /// From the start of a shared song's loading until it agrees with the server's.
    virtual bool IsSynchronising() const { return false; }
    virtual bool IsImporting() const { return false; }
    /// While the application opens a shared song.
    virtual bool IsLoading() const { return false; }

    /// Keeps a riff in step with the server. When the message's kKeyClientId is this client, the riff is sent there.
    virtual void BridgeRiff(DRiffBay* /*riff*/, const DMessagePtr& /*message*/) {}
    virtual void UnbridgeRiff(DRiffBay* /*riff*/) {}
};

} // namespace marrowfen
