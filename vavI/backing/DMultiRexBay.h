#pragma once

#include "engine/DAudioPort.h"
#include "engine/DBackupBay.h"
#include "engine/transport/DTransportWatcher.h"

#include <functional>

namespace marrowfen {

class DControlFloatNode;
class DMultiRexPlayer;
struct DBlockTicks;

/// A riff's loop slots, mixed to the exports "left" and "right". Slot n has the nodes "gain", "pan", "path" and
/// "rexname", each followed by n. The owner attaches the transport with Watch(bay, transport).
class DMultiRexBay : public DBackupBay, public DTransportWatcher {
public:
    DMultiRexBay(int slotCount, std::string_view name);
    ~DMultiRexBay() override;

    // Any thread but the audio thread. The sound changes at the next block. Both throw for a slot that isn't there.

    /// Decodes the file on the calling thread. Throws a DException, and leaves the slot as it was, for a file that is
    /// no loop. An empty path empties the slot.
    void OpenRex(int slot, const std::string& path);
    void ClearRex(int slot);

    std::unique_ptr<DNode> Clone() const override { return nullptr; }
    void SetEnabled(bool enabled) override;
    void WriteMeta(const DMessagePtr& message) override;
    /// Tells the application of each loop that has gone missing, with kMsgRexFileMissing.
    void ReadMeta(const DMessagePtr& message) override;
    void WriteState(const DMessagePtr& message) override;
    void ReadState(const DMessagePtr& message) override;
    void TargetRemoved(DNode* target) override;
    void TargetValueChanged(const DMessagePtr& message) override;

    void Init(const DMessagePtr& settings) override;
    void Release() override;
    void Process() override;
    /// Whether its blocks give silence and change nothing: no slot holds a loop, whose position runs on even while the
    /// transport stands still. The engine's thread.
    bool StandsSilent() const;
    void OnSuspend() override;
    void PowerChanged(bool on) override;

    void TempoChanged(int64_t tempo) override;
    void PositionChanged(int64_t ticks) override;
    void TransportStopped() override;
    void TransportPlaying() override;
    void TransportRecording() override { TransportPlaying(); }

private:
    struct Slot {
        DControlFloatNode* gain;
        DControlFloatNode* pan;
        DControlStringNode* path;
        DControlStringNode* name;
        std::unique_ptr<DMultiRexPlayer> player; ///< The engine's thread only.
    };

    Slot& SlotAt(int slot);
    void ForEachSavedNode(const std::function<void(DNode&)>& visit);
    void RestoreSlot(int slot, const std::string& path);
    void ReportMissing(int slot, const std::string& path);
    void InstallPlayer(Slot& slot, std::unique_ptr<DMultiRexPlayer> player);
    void RemovePlayer(Slot& slot);
    void ForEachPlayer(const std::function<void(DMultiRexPlayer&)>& visit);
    void CutAtRiffEnd(const DTransportNode& transport, DBlockTicks& block);

    std::vector<Slot> mSlots;
    DAudioPort mLeft{"left", PortDirection::Export};
    DAudioPort mRight{"right", PortDirection::Export};
    std::unique_ptr<TDSP::TBuffer> mLeftWork;
    std::unique_ptr<TDSP::TBuffer> mRightWork;
    bool mPlaying = false;
};

} // namespace marrowfen
