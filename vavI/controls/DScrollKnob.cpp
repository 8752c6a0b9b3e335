/*
 * Turns the size and position that a scroller node reports into the knob's travel, its overlay
 * frame and its place. They arrive as messages, or from the node's state when the target changes,
 * and size is applied before position.
 */
#include "controls/DScrollKnob.h"

#include "foundation/parameters/ParameterKeys.h"
#include "windowing/graphics/DGraphicsContext.h"

#include <algorithm>

namespace marrowfen {

namespace {

constexpr int kDefaultSpecialFrameCount = 44;

} // namespace

DScrollKnob::DScrollKnob(const std::string& name, DPanelResourcePtr resource, int index)
    : DKnob(name, std::move(resource), index),
      mSpecialFrameCount(Description()->Int32Or("SpecialFrameCount", kDefaultSpecialFrameCount))
{
    DKnob::SetScale(0.0f);
}

void DScrollKnob::ShowSpecialFrame(float hiddenFraction)
{
    // With a count of 44 and 0.25 hidden this gives frame 11. Fully hidden gives 44, so the clamp
    // holds it to the last frame present, or to 0 if there are none.
    const int frame = static_cast<int>(static_cast<float>(mSpecialFrameCount) * hiddenFraction);
    mSpecialFrame = std::max(std::min(frame, FrameCount(ImageKind::Special) - 1), 0);
    Invalidate();
}

void DScrollKnob::SendNormal(float normal)
{
    // With a target the knob is not moved here; ShowPosition moves it when the node reports.
    if (Target())
        SendToTarget(MakeMessage(kMsgReadState, {{BoundPath() + kSuffixPosition, normal}}));
    else
        SetDisplayNormal(normal);
}

void DScrollKnob::Handle(const DMessagePtr& message)
{
    switch (message->What()) {
    case kMsgScrollPosition:
        ShowPosition(*message);
        break;
    case kMsgScrollSize:
        // A new travel moves the knob, although the position is the same.
        ShowSize(*message);
        ShowPosition(*message);
        break;
    default:
        DKnob::Handle(message);
    }
}

void DScrollKnob::Draw(const DRect& update)
{
    DKnob::Draw(update);
    if (!LoadFrame(ImageKind::Special, mSpecialFrame, mSpecial))
        return;
    const DRect whole{0, 0, static_cast<float>(mSpecial.Width()), static_cast<float>(mSpecial.Height())};
    GraphicsContext()->DrawBitmapRect(mSpecial, whole, ToWindow(Bounds()));
}

void DScrollKnob::TargetChanged()
{
    Release();
    if (Target()) {
        const DMessagePtr state = TargetState();
        ShowSize(*state);
        ShowPosition(*state);
    } else {
        ShowSpecialFrame(0.0f);
        SetScale(0.0f);
    }
}

void DScrollKnob::ShowSize(const DMessage& state)
{
    // A size of 0.25 leaves 0.75 hidden: frame 33 of 44, and a scale of 0.75. Without the key
    // nothing changes.
    if (const auto size = state.FindFloat(BoundPath() + kSuffixSize)) {
        ShowSpecialFrame(1.0f - *size);
        SetScale(1.0f - *size);
    }
}

void DScrollKnob::ShowPosition(const DMessage& state)
{
    if (const auto position = state.FindFloat(BoundPath() + kSuffixPosition))
        SetDisplayNormal(*position);
}

} // namespace marrowfen
