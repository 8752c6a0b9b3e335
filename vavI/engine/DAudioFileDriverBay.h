#pragma once

#include "engine/DAudioPort.h"
#include "engine/DDriverBay.h"
#include "foundation/DThread.h"

namespace marrowfen {

class DAudioFile;
class DTransportNode;

/// Renders the engine's output into a file, as fast as it can be computed.
///
/// It is an ordinary child bay, never the installed driver. For a mix-down: stop audio, suspend the device's bays,
/// resume this one, point the output bay at it, set the three things below, mark the engine loop as driven externally,
/// and Run. The render plays the transport from its start until it stops, hands the engine loop back to its own
/// thread, and sends kMsgMixdownFinished to the root of the node tree, the application. After Stop it sends
/// kMsgMixdownCancelled instead, and after an error kMsgShowMessage before that.
class DAudioFileDriverBay : public DDriverBay {
public:
    explicit DAudioFileDriverBay(std::string_view name);
    ~DAudioFileDriverBay() override;

    /// Both are borrowed. Set these only while no render runs.
    void SetTransport(DTransportNode* transport) { mTransport = transport; }
    void SetAudioFile(DAudioFile* file) { mAudioFile = file; }
    /// The most frames to write; 0 is no limit.
    void SetFrameLimit(int64_t frames) { mFrameLimit = frames; }
    /// Since the last Run. Any thread may ask.
    int64_t GetFramesWritten() const { return mFramesWritten; }

    void Run() override;
    /// Ends the render, if it has not ended, and leaves the engine loop not live.
    void Stop() override;

    void Init(const DMessagePtr& settings) override;
    void PropagateRequest() override;
    void Process() override;

private:
    void MixdownThread();
    void Render();
    void JoinThread();
    void Write(const TDSP::TBuffer& left, const TDSP::TBuffer& right, int64_t frames);

    DAudioPort mMixLeft{"mixleft", PortDirection::Import};
    DAudioPort mMixRight{"mixright", PortDirection::Import};
    DTransportNode* mTransport = nullptr;
    DAudioFile* mAudioFile = nullptr;
    std::atomic<int> mBlockFrames = 0;
    int64_t mFrameLimit = 0;
    int64_t mRestBlocks = 0; // Blocks without a signal since the last that was written.
    std::atomic<int64_t> mFramesWritten = 0;
    std::atomic<bool> mStopped = true;
    std::unique_ptr<DThread> mThread;
};

} // namespace marrowfen
