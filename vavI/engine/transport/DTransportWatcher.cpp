/*
 * Holds a reference to a transport and turns its messages into virtual calls. SetTransportPointer
 * and Watch both replace the reference and then call TransportChanged, but only Watch also moves
 * the observer registration. HandleTransportMessage looks up the paths of the transport's nodes in
 * the message, so one message can set off several callbacks.
 */
#include "engine/transport/DTransportWatcher.h"

#include "engine/transport/DTransportNode.h"

namespace marrowfen {

DTransportNode* DTransportWatcher::GetTransport() const
{
    return mWatchedTransport.Read()->Get<DTransportNode>();
}

void DTransportWatcher::SetTransportPointer(DTransportNode* transport)
{
    mWatchedTransport.Set(transport);
    TransportChanged();
}

void DTransportWatcher::Watch(DNode* owner, DTransportNode* transport)
{
    // Must come before the reference is replaced; afterwards GetTransport would give the new
    // transport and the owner would stay registered with the old one.
    if (DTransportNode* old = GetTransport())
        old->RemoveObserver(owner);
    mWatchedTransport.Set(transport);
    if (transport)
        transport->AddObserver(owner);
    // Called last, so that an override that asks GetTransport already gets the new one.
    TransportChanged();
}

void DTransportWatcher::HandleTransportMessage(const DMessagePtr& message)
{
    DTransportNode* transport = GetTransport();
    if (!transport)
        return;

    // Owners pass on every notice they get, on the audio thread too.
    if (const auto position = transport->ReportedPosition(*message))
        PositionChanged(*position);
    if (const std::string* lock = message->PeekString(transport->LockNode().Path()))
        DispatchLock(*lock);
    if (const auto tempo = message->FindInt64(transport->TempoNode().Path()))
        TempoChanged(*tempo);

    // Both halves are looked up before the call, so a message with both gives one callback. A
    // numerator changed to 3 on its own arrives as 3 and 0.
    const auto numerator = message->FindInt64(transport->NumeratorNode().Path());
    const auto denominator = message->FindInt64(transport->DenominatorNode().Path());
    if (numerator || denominator)
        TimeSignatureChanged(numerator.value_or(0), denominator.value_or(0));

    if (const auto length = message->FindInt64(transport->LengthNode().Path()))
        LengthChanged(*length);
    if (const std::string* mode = message->PeekString(transport->ModeNode().Path()))
        DispatchMode(*mode);
    // A value other than kSwitchOn counts as off, whereas the lock and mode dispatchers ignore
    // strings they do not know.
    if (const std::string* loopMode = message->PeekString(transport->LoopModeNode().Path()))
        LoopModeChanged(*loopMode == kSwitchOn);
}

void DTransportWatcher::DispatchLock(const std::string& lock)
{
    if (lock == kTransportLocked)
        TransportLocked();
    else if (lock == kTransportUnlocked)
        TransportUnlocked();
}

void DTransportWatcher::DispatchMode(const std::string& mode)
{
    if (mode == kModeStop)
        TransportStopped();
    else if (mode == kModePlay)
        TransportPlaying();
    else if (mode == kModeRecord)
        TransportRecording();
    else if (mode == kModeArmed)
        TransportArmed();
    else if (mode == kModeSeek)
        TransportSeeking();
}

} // namespace marrowfen
