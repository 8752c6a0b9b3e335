/*
 * Answers the riffs' questions by passing them to the registered tracker client or bridge, with a
 * fallback when that one is missing. The installed object holds no state of its own: the pointers
 * live at file scope and outlast it. Questions go through Ask under gLock, riffs join and leave
 * under gBridgingLock, and SetBridge takes both, gBridgingLock first.
 */
#include "collaboration/DJamlaceCollaboration.h"

#include "collaboration/DCollaborationTrackerClient.h"
#include "collaboration/DRiffBridge.h"

namespace marrowfen {

namespace {

DLock gLock;
/// Keeps the bridge while a riff joins or leaves it. That takes other locks, whose holders may be asking under gLock.
DLock gBridgingLock;
DCollaborationTrackerClient* gTracker = nullptr;
DRiffBridge* gBridge = nullptr;

template <class Party>
void Announce(Party*& slot, Party* party)
{
    const DScopedLock guard(gLock);
    slot = party;
    // One party is enough: with a tracker and no bridge an object stays installed, and null is
    // installed once both are gone.
    DCollaboration::Install(gTracker || gBridge ? std::make_shared<DJamlaceCollaboration>() : nullptr);
}

// The pointer comes by reference so that it is read under the lock; a copy made by the caller
// could name an object that was destroyed while this waited.
template <class Party, class Question, class Answer>
Answer Ask(Party* const& party, Question question, Answer whenMissing)
{
    const DScopedLock guard(gLock);
    return party ? (party->*question)() : whenMissing;
}

} // namespace

void DJamlaceCollaboration::SetTracker(DCollaborationTrackerClient* tracker)
{
    Announce(gTracker, tracker);
}

void DJamlaceCollaboration::SetBridge(DRiffBridge* bridge)
{
    const DScopedLock guard(gBridgingLock);
    Announce(gBridge, bridge);
}

bool DJamlaceCollaboration::IsConnected() const
{
    return Ask(gBridge, &DRiffBridge::IsConnected, false);
}

bool DJamlaceCollaboration::IsAuthenticated() const
{
    return Ask(gTracker, &DCollaborationTrackerClient::IsAuthenticated, false);
}

DNode* DJamlaceCollaboration::TrackerClient() const
{
    // The pointer itself is handed out, so no lock covers its use, and it must not be kept past
    // DestroyInstance.
    return DCollaborationTrackerClient::Existing();
}

std::string DJamlaceCollaboration::RootPath() const
{
    return Ask(gBridge, &DRiffBridge::RootPath, std::string());
}

int64_t DJamlaceCollaboration::ClientId() const
{
    return Ask(gBridge, &DRiffBridge::ClientId, kLocalOrigin);
}

std::string DJamlaceCollaboration::SignedInUserName() const
{
    return Ask(gTracker, &DCollaborationTrackerClient::UserName, LocalAccountName());
}

int DJamlaceCollaboration::MusicianCount() const
{
    return Ask(gBridge, &DRiffBridge::MusicianCount, 0);
}

bool DJamlaceCollaboration::IsSynchronising() const
{
    return Ask(gBridge, &DRiffBridge::IsSynchronising, false);
}

bool DJamlaceCollaboration::IsImporting() const
{
    return Ask(gBridge, &DRiffBridge::IsImporting, false);
}

bool DJamlaceCollaboration::IsLoading() const
{
    return Ask(gBridge, &DRiffBridge::IsLoading, false);
}

void DJamlaceCollaboration::BridgeRiff(DRiffBay* riff, const DMessagePtr& message)
{
    const DScopedLock guard(gBridgingLock);
    if (gBridge)
        gBridge->BridgeRiff(*riff, *message);
}

void DJamlaceCollaboration::UnbridgeRiff(DRiffBay* riff)
{
    const DScopedLock guard(gBridgingLock);
    if (gBridge)
        gBridge->UnbridgeRiff(*riff);
}

} // namespace marrowfen
