// The table of the messages that the application handles, and the part of it that handles each.

#include "app/DPivaneApp.h"

#include "app/Caches.h"
#include "backing/BackingMessages.h"
#include "collaboration/CollaborationMessages.h"
#include "effects/EffectsMessages.h"
#include "engine/DLooperBay.h"
#include "engine/EngineMessages.h"
#include "engine/device/DJuceAudioBay.h"
#include "foundation/DebugLog.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/DPath.h"
#include "network/NetworkMessages.h"
#include "network/ServiceAddresses.h"
#include "riffs/DCollaboration.h"
#include "riffs/DJuntBay.h"
#include "riffs/DRiffBay.h"
#include "riffs/song/DRiffSwitcher.h"
#include "riffs/song/SongMessages.h"
#include "screens/dialogs/DJuceAudioSetupWindow.h"
#include "screens/tour/DPivaneWalkThrough.h"
#include "windowing/WebPages.h"
#include "windowing/WindowingMessages.h"
#include "windowing/dialogs/DGenericDialog.h"

namespace marrowfen {

namespace {

/// A handler of one of the application's parts, for the table.
template <class Part>
DPivaneApp::Job HandledBy(Part DPivaneApp::*part, void (Part::*handler)(const DMessagePtr&))
{
    // The lambda keeps only the two member pointers and finds the part in the app it is given, so
    // an entry is tied to no one application object and can stand in a static table.
    return [part, handler](DPivaneApp& app, const DMessagePtr& message) { ((app.*part).*handler)(message); };
}

// Chosen by overload when the handler takes no parameters. The message is then dropped, so such a
// handler cannot tell which code brought it there.
template <class Part>
DPivaneApp::Job HandledBy(Part DPivaneApp::*part, void (Part::*handler)())
{
    return [part, handler](DPivaneApp& app, const DMessagePtr&) { ((app.*part).*handler)(); };
}

} // namespace

// Looks the message's code up in the table and runs the first handler that matches, in the
// caller's thread and before returning. Codes that the table lacks go to the base class, and once
// the application is quitting nothing is handled at all. No exception is caught here, so one
// thrown by a handler reaches the caller.
void DPivaneApp::Handle(const DMessagePtr& message)
{
    // Built once, at the first call, and shared by all later ones, so an entry must not capture
    // anything of a single call. The search runs from the top and stops at the first match: a
    // second entry for the same code would never run, and otherwise the order does not matter.
    // Where several codes share a handler, as the three ReWire transport requests do, the handler
    // still gets the message and can tell them apart by What().
    static const std::pair<int32_t, Job> kHandlers[] = {
        {kMsgCommandLineFile, HandledBy(&DPivaneApp::mHandlers, &DMessageHandlers::OnCommandLineFile)},
        {kMsgCloseRequest, &DPivaneApp::OnQuitRequest},
        {kMsgWindowMoved, HandledBy(&DPivaneApp::mHandlers, &DMessageHandlers::OnWindowMoved)},
        {kMsgWindowReady, &DPivaneApp::OnWindowReady},
        {kMsgConnected, HandledBy(&DPivaneApp::mConnections, &DConnections::OnConnected)},
        {kMsgConnectionLost, HandledBy(&DPivaneApp::mConnections, &DConnections::OnConnectionLost)},
        {kMsgMusicianJoined, HandledBy(&DPivaneApp::mConnections, &DConnections::OnMusicianJoined)},
        {kMsgRecordSettings, HandledBy(&DPivaneApp::mHandlers, &DMessageHandlers::OnTransportsStopped)},
        {kMsgPassKept, HandledBy(&DPivaneApp::mHandlers, &DMessageHandlers::OnPassKept)},
        {kMsgAudioSetupClosed, HandledBy(&DPivaneApp::mHandlers, &DMessageHandlers::OnAudioSetupClosed)},
        {kMsgAudioDeviceLost, HandledBy(&DPivaneApp::mAudio, &DAudioDeviceOwner::OnAudioDeviceLost)},
        {kMsgAudioDeviceBack, HandledBy(&DPivaneApp::mAudio, &DAudioDeviceOwner::OnAudioDeviceBack)},
        {kMsgTitleOutdated, [](DPivaneApp& app, const DMessagePtr&) { app.UpdateWindowTitle(); }},
        {kMsgMixdownCancelled, HandledBy(&DPivaneApp::mRendering, &DRendering::OnCancelled)},
        {kMsgMixdownFinished, HandledBy(&DPivaneApp::mRendering, &DRendering::OnFinished)},
        {kMsgGetMoreDrums, HandledBy(&DPivaneApp::mHandlers, &DMessageHandlers::OnStoreRequest)},
        {kMsgGetMoreAmps, HandledBy(&DPivaneApp::mHandlers, &DMessageHandlers::OnStoreRequest)},
        {kMsgRexFileMissing, HandledBy(&DPivaneApp::mHandlers, &DMessageHandlers::OnLoopFileMissing)},
        {kMsgReWireStop, HandledBy(&DPivaneApp::mHandlers, &DMessageHandlers::OnReWireTransportRequest)},
        {kMsgReWirePlay, HandledBy(&DPivaneApp::mHandlers, &DMessageHandlers::OnReWireTransportRequest)},
        {kMsgReWireSeek, HandledBy(&DPivaneApp::mHandlers, &DMessageHandlers::OnReWireTransportRequest)},
        {kMsgNotReadyToRecord, HandledBy(&DPivaneApp::mHandlers, &DMessageHandlers::OnNotReadyToRecord)},
        {kMsgOpenSongLink, HandledBy(&DPivaneApp::mConnections, &DConnections::OnOpenSongLink)},
        {kMsgPushStatus, HandledBy(&DPivaneApp::mHandlers, &DMessageHandlers::OnStatusRequest)},
        {kMsgPopStatus, HandledBy(&DPivaneApp::mHandlers, &DMessageHandlers::OnStatusRequest)},
        {kMsgClearStatus, HandledBy(&DPivaneApp::mHandlers, &DMessageHandlers::OnStatusRequest)},
        {kMsgLockWindow, HandledBy(&DPivaneApp::mHandlers, &DMessageHandlers::OnBusyRequest)},
        {kMsgUnlockWindow, HandledBy(&DPivaneApp::mHandlers, &DMessageHandlers::OnBusyRequest)},
        {kMsgStartPing, HandledBy(&DPivaneApp::mConnections, &DConnections::OnStartPing)},
        {kMsgPublishingFailed, HandledBy(&DPivaneApp::mSongbeam, &DSongbeam::OnFailed)},
        {kMsgReWireStillOpen, HandledBy(&DPivaneApp::mHandlers, &DMessageHandlers::OnReWireStillOpen)},
        {kMsgRiffToDelete, HandledBy(&DPivaneApp::mHandlers, &DMessageHandlers::OnRiffToDelete)},
        {kMsgCurrentRiff, HandledBy(&DPivaneApp::mHandlers, &DMessageHandlers::OnCurrentRiffChanged)},
        {kMsgSongPlaylistRead, &DPivaneApp::OnSongLoaded},
    };

    // Reset before anything else, so messages that are dismissed below or left to the base class
    // start the count again too.
    mBusyIdleCalls = 0;
    // Comes before the search, so that no handler touches parts that are being torn down. It holds
    // for each code, a further close request included, and keeps the message from the base class
    // as well.
    if (mRun.quitting)
        return DebugTrace("APPLICATION: HANDLE DISMISSED HANDLE TEARDOWN");
    // A linear search is enough for a table of this size. The return keeps a handled message from
    // also reaching the base class.
    for (const auto& [code, handler] : kHandlers)
        if (code == message->What())
            return handler(*this, message);
    // Reached only when no entry matched. A new entry for a code that the base class handles would
    // therefore replace that handling, not add to it.
    DApplication::Handle(message);
}

} // namespace marrowfen
