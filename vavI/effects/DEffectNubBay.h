#pragma once

#include "dsp/TScratch.h"
#include "engine/DBay.h"
#include "engine/DControlPort.h"

namespace marrowfen {

class DEffectBay;
struct DEffectBlock;

/// The bay inside an effect that moves its audio: it gathers the inputs and controls of a block, has the effect
/// process them and publishes the result. When the input stops it feeds the effect silence for the length of its tail,
/// fading the output, and after that reports no signal, so that a chain of idle effects costs next to nothing. A block
/// of exact silence that finds the effect at rest skips its work and comes out silent, as it would have.
class DEffectNubBay final : public DBay {
public:
    struct Channel {
        explicit Channel(std::string_view name);

        DAudioPort input;
        DAudioPort output;
        /// Kept until the engine releases the bay, since the bays downstream read it without the effect's lock.
        std::unique_ptr<TDSP::TBuffer> buffer;
    };

    explicit DEffectNubBay(DEffectBay& owner);
    ~DEffectNubBay() override;

    Channel& AddChannel(std::string_view name);
    DControlPort& AddControl(std::string_view name, float minimum, float maximum, float start, std::string_view units);

    /// Points the outputs at the inputs. For the engine's thread.
    void PassThrough();
    /// Readies the output buffers for new DSP objects, under the effect's lock.
    void Prepare(unsigned maxFrames, float sampleRate);
    /// Has the effect build anew for blocks of another length, if they are.
    void SetBlockLength(unsigned frames);

    std::unique_ptr<DNode> Clone() const override { return nullptr; }
    void Init(const DMessagePtr& settings) override;
    void Release() override;
    void PropagateRequest() override;
    void Process() override;

private:
    /// Outputs for a block with nothing to play.
    void ShowIdle();
    bool HasSignal(unsigned frames);
    bool GatherInputs(unsigned frames);
    bool GatherControls(unsigned frames, TDSP::TScratch::Lease& scratch);
    bool IsSilenceAfterAStop() const;
    bool InputsAreSilent() const;
    void RestInSilence(const DEffectBlock& block);
    const TDSP::TBuffer* AtLength(TDSP::TBuffer* buffer, unsigned frames) const;
    void FadeTail(int64_t wholeTail, unsigned frames);

    DEffectBay& mOwner;
    std::vector<std::unique_ptr<Channel>> mChannels;
    std::vector<std::unique_ptr<DControlPort>> mControls;
    std::vector<const TDSP::TBuffer*> mInputArray;
    std::vector<TDSP::TBuffer*> mOutputArray;
    std::vector<const TDSP::TBuffer*> mControlArray;
    TDSP::TBuffer* mSharedSilence = nullptr; // The engine's, which this bay never resizes.
    unsigned mBlockLength = 0;               // As the effect knows it.
    int64_t mTailLeft = 0;
};

} // namespace marrowfen
