#pragma once

#include "dsp/TBiquadFilter.h"

#include <vector>

namespace TDSP {

/// Up to eight delay lines whose damped outputs are mixed to the output and fed back through a matrix.
///
/// Line j gives y[j] = decayGain[j] * lowpasses(its delayed signal) and receives
/// inputGain[j] * input + the sum of matrix[j][l] * y[l]. The output is the sum of outputGain * y[j], plus
/// directGain * input. The setters take one value for each line, and none of them allocates.
class TFeedbackDelayNetwork : public TDSPObject {
public:
    static constexpr unsigned kMaxLines = 8;

    /// The lines are made long enough for these delays; LengthenLines makes room for longer ones.
    static std::unique_ptr<TFeedbackDelayNetwork> Create(unsigned lineCount, const float* delaysMs, unsigned blockSize,
                                                         float sampleRate, const std::string& name = {});

    TFeedbackDelayNetwork(unsigned lineCount, const float* delaysMs, unsigned blockSize, float sampleRate,
                          const std::string& name = {});
    ~TFeedbackDelayNetwork() override;

    void Reset() override;

    /// The most frames that one call processes. Shorter inputs need no notice.
    void SetBlockSize(unsigned frames) { mBlockSize = frames; }
    void SetDirectGain(float gain) { mDirectGain = gain; }
    void SetUniformOutputGain(float gain) { mOutputGain = gain; }
    /// Row by row; a row is what one line receives.
    void SetFeedbackMatrix(const float* values);
    /// Delays are kept between one sample and the line's length.
    void SetDelayTimes(const float* ms);
    void SetDelayLengths(const unsigned* samples);
    /// Whether every line is long enough for these delays.
    bool HoldsDelayTimes(const float* ms) const;
    /// Gives each line that is too short for its delay a longer one, which goes on with what the line held, so that
    /// the network's memory follows the delays in use. A line never shrinks. Allocates: not for the audio thread.
    void LengthenLines(const float* ms);
    void SetLineInputGains(const float* gains);
    void SetLineDecayGains(const float* gains);
    void SetUniformDecayGain(float gain);
    /// A cutoff of 0 Hz takes the line's filter out; it starts afresh when it comes back.
    void SetFirstOrderCutoffs(const float* frequencies);
    void SetParametricCutoffs(const float* frequencies);

    /// An output may be an input.
    void Process(const TBuffer& input, TBuffer& output);
    /// The lines are dealt out in order, an equal number to each channel; the matrix still joins them all.
    void ProcessChannels(const TBuffer* const* inputs, TBuffer* const* outputs, unsigned channelCount);
    /// As ProcessChannels with `input` for every channel, which `inputFilter` filters in place first. The filter runs
    /// in the lines' own pass: neither waits for the other, so the two together take little more than the lines alone.
    void ProcessChannelsFiltered(TBuffer& input, TBiquadFilter& inputFilter, TBuffer* const* outputs,
                                 unsigned channelCount);

private:
    struct Line;

    void SplitBlock();
    /// Unless `inputFilter` is null, it filters `filtered`, the samples of the inputs, in place before they feed the
    /// lines.
    void ProcessSubBlocks(const TBuffer* const* inputs, TBuffer* const* outputs, unsigned channelCount,
                          TBiquadFilter* inputFilter, float* filtered);
    void ReadLines(unsigned frames);
    /// Filters `frames` samples of the input on the way, in place, unless `filter` is null.
    void DampLines(TBiquadFilter* filter, float* filtered);
    void RunLowpasses(TBiquadFilter::Section* filter, float* filtered);
    void RunParametrics();
    /// Some samples and the gain at which they are added.
    struct Share {
        float gain;
        const float* samples;
    };

    /// Whether lines [first, first + kLinesFedTogether) take the same input and feedback from the same lines.
    bool AreFedAlike(unsigned first, unsigned linesPerChannel) const;
    /// Feeds lines that are fed alike in one pass, which reads what they share once for them all.
    void FeedLinesTogether(unsigned first, const TBuffer& input, unsigned offset);
    void FeedLine(Line& line, const TBuffer& input, unsigned offset);
    void MixLines(unsigned firstLine, unsigned lineCount, const TBuffer& input, TBuffer& output, unsigned offset);
    /// Writes the sum of `count` shares from their sample `start` on; there is at least one.
    static void SumShares(float* sum, size_t frames, const Share* shares, size_t count, size_t start);
    template <size_t kCount>
    static void SumSharesOf(float* sum, size_t frames, const Share* shares, size_t start);
    static constexpr unsigned kLinesFedTogether = 4;

    unsigned RingLengthFor(float ms) const;

    float mSampleRate;
    unsigned mBlockSize;
    unsigned mSubBlockSize = 0;
    float mDirectGain = 0.0f;
    float mOutputGain = 1.0f;
    std::vector<std::unique_ptr<Line>> mLines;
    unsigned mLongestSubBlock = 0;
    /// The length of the sub-block at hand.
    unsigned mFrames = 0;
};

} // namespace TDSP
