#pragma once

#include "foundation/DMessage.h"
#include "foundation/parameters/DPublished.h"

#include <cstdint>

namespace marrowfen {

class DNode;
class DTransportNode;

/// The second base of every node that follows a transport: turns the transport's notices into named callbacks.
///
/// The owner passes what its TargetValueChanged receives to HandleTransportMessage, so the callbacks run on the
/// owner's loop. The transport is borrowed.
class DTransportWatcher {
public:
    DTransportWatcher() = default;
    virtual ~DTransportWatcher() = default;

    /// Null without a transport, and once it has been destroyed. Any thread; never waits.
    DTransportNode* GetTransport() const;

    /// Only stores the pointer and calls TransportChanged; observing is left to the caller.
    void SetTransportPointer(DTransportNode* transport);

    /// Moves `owner` from the observers of the old transport to those of the new one, which may be null.
    void Watch(DNode* owner, DTransportNode* transport);

    /// Ignores whatever is not about the watched transport.
    void HandleTransportMessage(const DMessagePtr& message);

    virtual void TransportChanged() {}
    virtual void TransportLocked() {}
    virtual void TransportUnlocked() {}
    virtual void TempoChanged(int64_t /*tempo*/) {}

    /// The half that did not change arrives as 0; ask the transport for both.
    virtual void TimeSignatureChanged(int64_t /*numerator*/, int64_t /*denominator*/) {}
    virtual void LengthChanged(int64_t /*bars*/) {}

    /// Called for a seek, not when the loop wraps.
    virtual void PositionChanged(int64_t /*ticks*/) {}
    virtual void TransportStopped() {}
    virtual void TransportPlaying() {}
    virtual void TransportRecording() {}
    virtual void TransportArmed() {}
    virtual void TransportSeeking() {}
    virtual void LoopModeChanged(bool /*on*/) {}

private:
    void DispatchLock(const std::string& lock);
    void DispatchMode(const std::string& mode);

    DPublished<DNodeRef> mWatchedTransport;
};

} // namespace marrowfen
