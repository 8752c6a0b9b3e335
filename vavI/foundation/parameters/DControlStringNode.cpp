#include "foundation/parameters/DControlStringNode.h"

#include "foundation/StringUtilities.h"

#include <algorithm>
#include <mutex>

namespace marrowfen {

namespace {

using ChoiceList = std::vector<std::string>;

/// Most lists of choices are the same in every layer of every riff ("off", "on"), so the song holds each of them once.
/// A list goes when the last parameter that offers it lets go of it.
std::shared_ptr<const ChoiceList> SharedChoices(const ChoiceList& choices)
{
    static std::mutex lock;
    static std::vector<std::weak_ptr<const ChoiceList>> known;
    const std::lock_guard guard(lock);
    std::erase_if(known, [](const std::weak_ptr<const ChoiceList>& list) { return list.expired(); });
    for (const std::weak_ptr<const ChoiceList>& list : known)
        if (std::shared_ptr<const ChoiceList> held = list.lock(); held && *held == choices)
            return held;
    auto made = std::make_shared<const ChoiceList>(choices);
    known.push_back(made);
    return made;
}

} // namespace

bool DControlStringNode::Selection::HasChoice(int position) const
{
    return position >= 0 && position < std::ssize(*choices);
}

void DControlStringNode::Selection::FindIndex()
{
    const auto found = std::find(choices->begin(), choices->end(), value);
    if (found != choices->end())
        index = static_cast<int>(found - choices->begin());
}

DControlStringNode::DControlStringNode(std::string_view name, std::string value, bool usePool)
    : DControlNode(name, "DCSN", usePool), mSelection(Selection{std::move(value)})
{
}

DControlStringNode::DControlStringNode(const DControlStringNode& other)
    : DControlNode(other), mSelection(other.mSelection.Copy())
{
}

std::string DControlStringNode::GetValue() const
{
    return mSelection.Read()->value;
}

bool DControlStringNode::Equals(std::string_view text) const
{
    return mSelection.Read()->value == text;
}

int DControlStringNode::GetIndex() const
{
    return mSelection.Read()->index;
}

void DControlStringNode::SetValue(const std::string& value)
{
    if (!IsDisabled())
        SetValueEvenIfDisabled(value);
}

void DControlStringNode::SetValueEvenIfDisabled(const std::string& given)
{
    const std::string value = FirstBytes(given, mLongest);
    if (Equals(value))
        return;
    mSelection.Update([&](Selection& selection) {
        selection.value = value;
        selection.FindIndex();
    });
    Announce(kMsgValueChanged, value);
}

void DControlStringNode::SetIndex(int index)
{
    if (IsDisabled())
        return;
    std::optional<std::string> chosen;
    mSelection.Update([&](Selection& selection) {
        if (!selection.HasChoice(index))
            return;
        selection.index = index;
        chosen = selection.value = (*selection.choices)[index];
    });
    if (chosen)
        Announce(kMsgValueChanged, *chosen);
}

void DControlStringNode::SetChoices(const std::vector<std::string>& choices)
{
    if (choices.empty())
        return;
    const auto shared = SharedChoices(choices);
    // The audio thread sets some of these values, and must not let go of the list that this one replaces.
    mSelection.UpdateWithSpares([&](Selection& selection) {
        selection.choices = shared;
        // A name may be listed twice, and then the one that was picked stays picked.
        if (!selection.HasChoice(selection.index) || choices[selection.index] != selection.value)
            selection.FindIndex();
    });
    Announce(kMsgChoicesChanged, GetValue());
}

void DControlStringNode::GetChoices(std::vector<std::string>& choices)
{
    choices = *mSelection.Read()->choices;
}

// From the pool, so that the last observer to let go of a notice, which may be on the audio thread, frees nothing.
void DControlStringNode::Announce(int32_t what, const std::string& value)
{
    SendFilledNotice([&](DMessage& notice) {
        notice.SetWhat(what);
        notice.SetSmallString(value);
    });
}

void DControlStringNode::Handle(const DMessagePtr& message)
{
    if (message->What() == kMsgUserChangeEnded)
        FinishEdit(message);
    else
        DControlNode::Handle(message);
}

void DControlStringNode::SetEnabled(bool enabled)
{
    SetOwnEnabled(enabled);
}

void DControlStringNode::WriteValue(DMessage& message) const
{
    message.SetString(Path(), GetValue());
}

void DControlStringNode::WriteMeta(const DMessagePtr& message)
{
    WriteValue(*message);
}

void DControlStringNode::ReadMeta(const DMessagePtr& message)
{
    if (const std::string* value = message->PeekString(Path()))
        SetValue(*value);
}

void DControlStringNode::WriteState(const DMessagePtr& message)
{
    DNode::WriteState(message);
    WriteValue(*message);
}

void DControlStringNode::ReadState(const DMessagePtr& message)
{
    if (IsDisabled())
        return;
    if (const std::string* value = message->PeekString(Path()))
        SetValue(*value);
    else if (const auto index = message->FindInt32(Path() + kSuffixIndex))
        SetIndex(*index);
    DNode::ReadState(message);
}

} // namespace marrowfen
