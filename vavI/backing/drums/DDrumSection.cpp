/*
 * Holds the settings of one drum loop as child nodes and turns them into two rows of gains, one
 * for each player channel, with one entry per output. SetPlayer comes first, because the channel
 * count decides how the rows are filled; ReadState then takes the settings from a part and fills
 * them again.
 */
#include "backing/drums/DDrumSection.h"

#include "backing/DMultiRexPlayer.h"
#include "effects/DPanLaw.h"
#include "foundation/parameters/DControlFloatNode.h"
#include "foundation/parameters/DControlIntNode.h"
#include "foundation/parameters/DControlStringNode.h"

#include <algorithm>

namespace marrowfen {

namespace {

constexpr char kTrue[] = "true";
constexpr char kFalse[] = "false";

/// Leaves out the outputs that the drummer does not have.
void SetGains(std::vector<float>& gains, const std::array<float, DDrumSection::kOutputCount>& values)
{
    std::copy_n(values.begin(), std::min(values.size(), gains.size()), gains.begin());
}

} // namespace

DDrumSection::DDrumSection(std::string_view name, int outputCount) : DNode(name)
{
    mGains.fill(std::vector<float>(outputCount, 0.0f));

    mPan = MakeChild<DControlFloatNode>("pan", 0.0f, 1.0f, 0.5f, "pos");
    mGain = MakeChild<DControlFloatNode>("gain", 0.0f, 2.0f, 1.0f, "dB");
    mGain->SetScale(ParameterScale::SplitLogarithmic);
    mWetGain = MakeChild<DControlFloatNode>("wetgain", 0.0f, 1.0f, 0.5f, "dB");
    mIntensity = MakeChild<DControlIntNode>("intensity", 1, 100, 1, "sweat");
    mRexFile = MakeChild<DControlStringNode>("rexfile", "none");
    auto* active = MakeChild<DControlStringNode>("active", "Off");
    active->SetChoices({"On", "Off"});
    mFill = MakeChild<DControlStringNode>("fill", kFalse);
    mFill->SetChoices({kTrue, kFalse});
    MakeChild<DControlStringNode>("mute", kFalse);
    MakeChild<DControlStringNode>("solo", kFalse);
    mBoth = MakeChild<DControlStringNode>("both", kFalse);

    for (DNode* child : Children())
        if (child != active)
            child->AddObserver(this);
}

DDrumSection::~DDrumSection() = default;

void DDrumSection::SetPlayer(std::unique_ptr<DMultiRexPlayer> player)
{
    mPlayer = std::move(player);
    // Without a player UpdateGains returns early, so the gains stay at zero until this call.
    UpdateGains();
    mRexFile->SetChoices({mPlayer->GetName()});
    mRexFile->SetValue(mPlayer->GetName());
}

int64_t DDrumSection::GetIntensity() const
{
    return mIntensity->GetValue();
}

void DDrumSection::ReadState(const DMessagePtr& part)
{
    // Keys are the section's name, a dot and the setting's name: a section named "loop1" reads its
    // gain from "loop1.gain". A setting whose key is missing keeps its value.
    const auto keyOf = [this](const DNode* setting) { return Name() + '.' + setting->Name(); };

    for (DControlFloatNode* setting : {mGain, mPan, mWetGain})
        if (const auto value = part->FindFloat(keyOf(setting)))
            setting->SetValue(*value);
    if (const auto intensity = part->FindInt64(keyOf(mIntensity)))
        mIntensity->SetValue(*intensity);
    for (DControlStringNode* role : {mFill, mBoth})
        if (const std::string* value = part->PeekString(keyOf(role)))
            role->SetValue(*value);

    // IsFill and IsBoth return these copies, so changing the nodes alone does not change the
    // section's role until the state is read again.
    mIsFill = mFill->Equals(kTrue);
    mIsBoth = mBoth->Equals(kTrue);
    UpdateGains();
}

void DDrumSection::UpdateGains()
{
    if (!mPlayer)
        return;
    const float gain = mGain->GetValue();
    const float wet = mWetGain->GetValue();

    if (mPlayer->GetChannelCount() == 2) {
        const DStereoGain side = DPanLaw::ForSections().Balance(mPan->GetValue());
        // Each channel stays on its own side. With side.left 0.8, gain 0.5 and wet 0.25, the first
        // channel goes to the dry left at 0.4 and to the left send at 0.25. Neither pan nor gain
        // scales the send.
        SetGains(mGains[0], {side.left * gain, 0, wet, 0});
        SetGains(mGains[1], {0, side.right * gain, 0, wet});
    } else if (mPlayer->GetChannelCount() == 1) {
        const DStereoGain side = DPanLaw::ForSections().Pan(mPan->GetValue());
        SetGains(mGains[0], {side.left * gain, side.right * gain, wet, wet});
        // The empty list gives zeros, which silences the second channel; a mono file has the same
        // samples on both sides, and they would otherwise be heard twice.
        SetGains(mGains[1], {});
    }
}

} // namespace marrowfen
