/*
 * Answers are worked out afresh from borrowed state on each call and nothing is cached, so two
 * calls in a row may differ.
 */
#pragma once

#include "app/DSongPhase.h"
#include "backing/drums/DDrumHost.h"
#include "network/ServiceAddresses.h"
#include "riffs/DCollaboration.h"

#include <atomic>

namespace marrowfen {

/// Answers the drums' questions from the application's streaming flag and song phase, which must outlive it, and from
/// the session.
class DAppDrumHost final : public DDrumHost {
public:
    DAppDrumHost(const std::atomic<bool>& drumStreaming, const DSongPhaseState& songPhase)
        : mDrumStreaming(drumStreaming), mSongPhase(songPhase)
    {
    }

    // With the flag on but no session the answer is false; with the flag off the session isn't
    // asked at all.
    bool CanStreamDrums() const override { return mDrumStreaming && IsConnected(); }
    bool IsLoadingSharedSong() const override { return IsConnected() && DCollaboration::Current()->IsLoading(); }
    bool IsUploadingImportedLayers() const override
    {
        return IsConnected() && DCollaboration::Current()->IsImporting();
    }
    // Goes by the song phase alone, connected or not, unlike the two session questions above.
    bool IsLoadingSong() const override { return mSongPhase.IsLoading(); }
    std::string WebServerAddress() const override { return GetWebServerURL(); }
    std::string DrumSearchAddress() const override { return GetDrumServerSearchURL(); }

private:
    // Relies on Current() giving an object even while disconnected, since that object is what
    // reports the connection.
    static bool IsConnected() { return DCollaboration::Current()->IsConnected(); }

    const std::atomic<bool>& mDrumStreaming;
    const DSongPhaseState& mSongPhase;
};

} // namespace marrowfen
