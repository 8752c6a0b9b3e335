#pragma once

#include "foundation/DNode.h"

#include <array>

namespace marrowfen {

class DControlFloatNode;
class DControlIntNode;
class DControlStringNode;
class DMultiRexPlayer;

/// One loop of a drum part: its player, its role, and how much of it goes to each of the drummer's outputs.
///
/// A section is set up on the drum loader's thread and only read once the drummer has it; the loader frees it too, once
/// the drummer has given it back. It is in no tree.
class DDrumSection : public DNode {
public:
    /// The outputs, in the drummer's order.
    enum Output { kDryLeft, kDryRight, kSendLeft, kSendRight, kOutputCount };

    /// The name is that of its entry in the part, with which the keys of its settings begin.
    explicit DDrumSection(std::string_view name, int outputCount = kOutputCount);
    ~DDrumSection() override;

    /// Called once, before anything else.
    void SetPlayer(std::unique_ptr<DMultiRexPlayer> player);
    DMultiRexPlayer& Player() const { return *mPlayer; }

    /// Reads the section's settings from a part.
    void ReadState(const DMessagePtr& part) override;
    void UpdateGains();

    /// From the player's first (0) or second (1) channel to an output.
    float GetGain(int channel, int output) const { return mGains[channel][output]; }
    int64_t GetIntensity() const;
    bool IsFill() const { return mIsFill; }
    /// A groove that plays on through fills, and whose intensity also counts as a fill level.
    bool IsBoth() const { return mIsBoth; }

private:
    DControlFloatNode* mPan;
    DControlFloatNode* mGain;
    DControlFloatNode* mWetGain;
    DControlIntNode* mIntensity;
    DControlStringNode* mRexFile;
    DControlStringNode* mFill;
    DControlStringNode* mBoth;
    bool mIsFill = false;
    bool mIsBoth = false;
    std::array<std::vector<float>, 2> mGains;
    std::unique_ptr<DMultiRexPlayer> mPlayer;
};

using DDrumSectionList = std::vector<std::unique_ptr<DDrumSection>>;

} // namespace marrowfen
