#pragma once

#include "backing/drums/DDrumHost.h"
#include "network/ServiceAddresses.h"
#include "riffs/DCollaboration.h"

#include <atomic>

namespace marrowfen {

/// Answers the drums' questions from two of the application's flags, which must outlive it, and from the session.
class DAppDrumHost final : public DDrumHost {
public:
    DAppDrumHost(const std::atomic<bool>& drumStreaming, const std::atomic<bool>& loadingSong)
        : mDrumStreaming(drumStreaming), mLoadingSong(loadingSong)
    {
    }

    bool CanStreamDrums() const override { return mDrumStreaming && IsConnected(); }
    bool IsLoadingSharedSong() const override { return IsConnected() && DCollaboration::Current()->IsLoading(); }
    bool IsUploadingImportedLayers() const override
    {
        return IsConnected() && DCollaboration::Current()->IsImporting();
    }
    bool IsLoadingSong() const override { return mLoadingSong; }
    std::string WebServerAddress() const override { return GetWebServerURL(); }
    std::string DrumSearchAddress() const override { return GetDrumServerSearchURL(); }

private:
    static bool IsConnected() { return DCollaboration::Current()->IsConnected(); }

    const std::atomic<bool>& mDrumStreaming;
    const std::atomic<bool>& mLoadingSong;
};

} // namespace marrowfen
