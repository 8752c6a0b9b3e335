#pragma once

#include "dsp/TEnvelopeDetector.h"
#include "dsp/TLookupTable.h"

#include <span>

namespace TDSP {

/// A feed-forward compressor with a hard knee. No setter allocates.
///
/// The buffers of one call have one size and carry the sample rate, and no output may be an input. Every processing
/// operation returns the largest gain of the block before make-up: 1 means that some sample wasn't reduced.
class TCompressor : public TDSPObject {
public:
    /// Attack 1 ms, release 10 ms, ratio 4, threshold -10 dB, no make-up gain.
    static std::unique_ptr<TCompressor> Create(const std::string& name = {});
    /// With automatic make-up gain.
    static std::unique_ptr<TCompressor> CreateWithSettings(float attackMs, float releaseMs, float ratio,
                                                           float thresholdDb, const std::string& name = {});

    explicit TCompressor(const std::string& name = {});

    void Reset() override { mDetector->Reset(); }

    void SetAttack(float ms) { mDetector->SetAttack(ms); }
    void SetRelease(float ms) { mDetector->SetRelease(ms); }
    void SetRatio(float ratio);
    /// The make-up gain gives back half of what a full-scale signal loses, at the ratio in force now.
    virtual void SetThreshold(float decibels, bool automaticMakeup);
    void SetEnvelopeDetector(std::unique_ptr<TEnvelopeDetector> detector);

    float Process(const TBuffer& input, TBuffer& output);
    virtual float ProcessWithEnvelope(const TBuffer& input, TBuffer& output, TBuffer& envelope);

    /// The linked forms apply one gain to all channels, taken from their plain sum.
    float ProcessLinked(const TBuffer* const* inputs, TBuffer* const* outputs, unsigned channels);
    virtual float ProcessLinkedWithEnvelope(const TBuffer* const* inputs, TBuffer* const* outputs, unsigned channels,
                                            TBuffer& envelope);
    float ProcessLinkedAdaptive(const TBuffer* const* inputs, TBuffer* const* outputs, unsigned channels);
    virtual float ProcessLinkedAdaptiveWithEnvelope(const TBuffer* const* inputs, TBuffer* const* outputs,
                                                    unsigned channels, TBuffer& envelope);

    void ComputeGain(const TBuffer& envelope, TBuffer& gain) const;

    /// A compressor's channels for ProcessLinkedTogether.
    struct Linked {
        TCompressor* compressor;
        const TBuffer* const* inputs;
        TBuffer* const* outputs;
    };
    /// ProcessLinked as this class has it, not as a subclass may, in several compressors of one channel count and
    /// block length, with their detectors stepped side by side: each waits for its own previous sample, so they share
    /// the waiting.
    static void ProcessLinkedTogether(std::span<const Linked> compressors, unsigned channels);

protected:
    void Configure(float attackMs, float releaseMs, float ratio, float thresholdDb);

private:
    void BuildGainTable();
    float ApplyLinkedGain(const TBuffer* const* inputs, TBuffer* const* outputs, unsigned channels,
                          const TBuffer& envelope) const;

    std::unique_ptr<TEnvelopeDetector> mDetector;
    std::unique_ptr<TBuffer> mGainCurve;
    std::unique_ptr<TLookupTable> mGainTable;
    float mRatio;
    float mThreshold;
    float mMakeupGain = 1.0f;
};

} // namespace TDSP
