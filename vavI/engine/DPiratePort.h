#pragma once

#include "engine/DAudioPort.h"

#include <memory>

namespace marrowfen {

/// Carries a signal through the boundary of a bay. The bay adds this port and links its children to the twin, which has
/// the opposite direction and no bay. Blocks and requests pass through the pair without being copied.
class DPiratePort : public DAudioPort {
public:
    DPiratePort(std::string_view name, PortDirection direction);

    DPiratePort* Twin() const { return mTwin; }

    int FrameCount() const override { return mTwin->ReadFrameCount(); }
    TDSP::TBuffer* Buffer() const override { return mTwin->ReadBuffer(); }
    void Request(DBlockFrames frames) override { mTwin->RequestFromSource(frames); }

    void Connected(DPort* other) override;
    /// The bays that ask through an import pirate, or through the twin of an export pirate, are those that read its
    /// own twin.
    void ScheduleRequestsThrough() override;

private:
    explicit DPiratePort(DPiratePort* outer);

    std::unique_ptr<DPiratePort> mOwnedTwin; // Null in the twin.
    DPiratePort* mTwin;
};

} // namespace marrowfen
