#pragma once

#include "engine/DBay.h"
#include "engine/DStereoMixerChannel.h"
#include "engine/transport/DTransportWatcher.h"

namespace marrowfen {

/// Sums channels into the exports "MixLeft" and "MixRight", scaled by the import "mastergain". After each block it
/// advances the transport that it watches, so a mixer is what makes a riff's clock run.
class DStereoMixerBay : public DBay, public DTransportWatcher {
public:
    /// Starts with the channels "channel0", "channel1" and so on.
    explicit DStereoMixerBay(std::string_view name, int channelCount = 0, bool stereo = false);
    ~DStereoMixerBay() override;

    /// Gives the new channel's index.
    virtual int AddChannel(std::string_view name, bool stereo);
    /// Also drops the channel's links. Later channels move down one index. An unknown name does nothing.
    void RemoveChannel(std::string_view name);
    int GetChannelCount() const { return static_cast<int>(mChannels.size()); }
    /// Null for an index outside the list.
    DStereoMixerChannel* GetChannel(int index) const;
    /// Null for an unknown name.
    DStereoMixerChannel* FindChannel(std::string_view name) const;
    void SetChannelSoloSafe(int index, bool safe);
    int GetSoloCount() const { return mSoloCount; }

    /// What is asked of "MixLeft", or else of "MixRight"; 0 when neither is requested.
    int RequestedFrames() const;
    /// Whether its last block gave silence, its channels having had nothing to give. The engine's thread.
    bool GaveSilence() const { return mGaveSilence; }

    void Init(const DMessagePtr& settings) override;
    void Release() override;
    void PropagateRequest() override;
    void Process() override;

    /// Passes the new transport's tempo to TempoChanged.
    void TransportChanged() override;
    void TargetValueChanged(const DMessagePtr& message) override;
    void TargetRemoved(DNode* target) override;

    // A mixer has nothing of its own to copy, enable or save.
    std::unique_ptr<DNode> Clone() const override { return nullptr; }
    void SetEnabled(bool) override {}
    void WriteMeta(const DMessagePtr&) override {}

protected:
    DAudioPort mMixLeft{"MixLeft", PortDirection::Export};
    DAudioPort mMixRight{"MixRight", PortDirection::Export};
    DControlPort mMasterGain;

private:
    friend class DStereoMixerChannel;
    struct Buffers;

    /// "MixLeft" if it is requested, or else "MixRight" if that is, or else null.
    const DAudioPort* RequestedMix() const;
    void GiveDefaults(DStereoMixerChannel& channel) const;
    bool IsSilenced(const DStereoMixerChannel& channel) const;
    bool MixChannels();
    void MixChannel(DStereoMixerChannel& channel);
    void Publish(DAudioPort& port, TDSP::TBuffer& mix, DControlFloatNode& meter, int frames);
    void PublishSilence();

    std::vector<std::unique_ptr<DStereoMixerChannel>> mChannels;
    int mSoloCount = 0;
    bool mGaveSilence = false;
    DControlFloatNode* mMeterLeft;
    DControlFloatNode* mMeterRight;
    std::unique_ptr<Buffers> mBuffers; // From Init to Release.
};

} // namespace marrowfen
