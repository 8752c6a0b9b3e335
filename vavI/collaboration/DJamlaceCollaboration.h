#pragma once

#include "riffs/DCollaboration.h"

namespace marrowfen {

class DCollaborationTrackerClient;
class DRiffBridge;

/// Answers the riffs' questions from the tracker client and the bridge, either of which may be missing.
class DJamlaceCollaboration final : public DCollaboration {
public:
    /// Each announces itself, and null before it goes; on return nobody is asking the previous one any more.
    static void SetTracker(DCollaborationTrackerClient* tracker);
    static void SetBridge(DRiffBridge* bridge);

    bool IsConnected() const override;
    bool IsAuthenticated() const override;
    DNode* TrackerClient() const override;
    std::string RootPath() const override;
    int64_t ClientId() const override;
    std::string SignedInUserName() const override;
    int MusicianCount() const override;
    bool IsSynchronising() const override;
    bool IsImporting() const override;
    bool IsLoading() const override;

    void BridgeRiff(DRiffBay* riff, const DMessagePtr& message) override;
    void UnbridgeRiff(DRiffBay* riff) override;
};

} // namespace marrowfen
