/*
 * Holds a time to the length of a note value while sync is on, and leaves it to the plain float
 * parameter otherwise. TempoChanged keeps the length of a whole note, from which Duration derives
 * all others. SetValue and SetNormal both pass through SnapToNoteValue, which selects the note as
 * well as giving its length. Value, normal and note name then go out together in one notice.
 */
#include "engine/transport/DControlTempoSyncNode.h"

#include <iterator>

namespace marrowfen {

namespace {

struct NoteValue {
    const char* name;
    float wholeNotes;
};

// Shortest first. Songs store the names, so the triplets keep their lengths: half of what the names suggest.
constexpr NoteValue kNoteValues[] = {
    {"64th note", 1.0f / 64},
    {"sixteenth note triplet", 1.0f / 48},
    {"32nd note", 1.0f / 32},
    {"eighth note triplet", 1.0f / 24},
    {"sixteenth note", 1.0f / 16},
    {"quarter note triplet", 1.0f / 12},
    {"dotted sixteenth note", 3.0f / 32},
    {"eighth note", 1.0f / 8},
    {"dotted eighth note", 3.0f / 16},
    {"quarter note", 1.0f / 4},
    {"dotted quarter note", 3.0f / 8},
    {"half note", 1.0f / 2},
    {"dotted half note", 3.0f / 4},
    {"whole note", 1.0f},
    {"dotted whole note", 1.5f},
    {"2 whole notes", 2.0f},
    {"3 whole notes", 3.0f},
    {"4 whole notes", 4.0f},
    {"5 whole notes", 5.0f},
    {"6 whole notes", 6.0f},
    {"7 whole notes", 6.9999995f},
    {"8 whole notes", 8.0f},
};
constexpr int kLongestNoteValue = static_cast<int>(std::size(kNoteValues)) - 1;

constexpr float kMinutesPerSecond = 0.016666668f;
constexpr float kMillisecondsPerSecond = 1000.0f;

std::vector<std::string> NoteValueNames()
{
    std::vector<std::string> names;
    for (const NoteValue& note : kNoteValues)
        names.emplace_back(note.name);
    return names;
}

} // namespace

DControlTempoSyncNode::DControlTempoSyncNode(std::string_view name, float minimum, float maximum, float start,
                                             bool usePool)
    : DControlFloatNode(name, minimum, maximum, start, "msec", usePool),
      mNoteValue("temporal", "quarter note"),
      mSyncSwitch("temposync", kSwitchOn)
{
    for (DNode* child : std::initializer_list<DNode*>{&mNoteValue, &mSyncSwitch}) {
        AddChild(child);
        child->AddObserver(this);
    }
    // The choices are in the order of kNoteValues, so the index of mNoteValue is also an index
    // into that table. Duration does not check its range.
    mNoteValue.SetChoices(NoteValueNames());
    // Named with its class, since a virtual call from a constructor does not reach an override in
    // a derived class.
    DControlTempoSyncNode::RefreshFromTempo();
}

float DControlTempoSyncNode::Duration(int noteIndex) const
{
    return mWholeNoteMilliseconds * kNoteValues[noteIndex].wholeNotes;
}

float DControlTempoSyncNode::SnapToNoteValue(float milliseconds)
{
    // Relies on the table running from shortest to longest. With a whole note of 2000 ms, 400 ms
    // stops at the quarter note, 500, and then steps back to the dotted eighth, 375, which is 25
    // away instead of 100. A time beyond the longest note stays at the last entry.
    int note = 0;
    while (note < kLongestNoteValue && milliseconds > Duration(note))
        ++note;
    if (note > 0 && Duration(note) - milliseconds > milliseconds - Duration(note - 1))
        --note;
    mNoteValue.SetIndex(note);
    return Duration(note);
}

void DControlTempoSyncNode::RefreshFromTempo()
{
    TempoChanged(GetTempo(), GetDenominator());
}

void DControlTempoSyncNode::TempoChanged(int64_t tempo, int64_t denominator)
{
    // A tempo that arrives while disabled is not kept, so the whole note has its old length until
    // the next call after enabling.
    if (IsDisabled())
        return;
    // 120 beats a minute give 0.5 s a beat. With a denominator of 4 the whole note is 2000 ms,
    // with 8 it is 4000 ms.
    const float beatSeconds = 1.0f / (BpmFromTempo(tempo) * kMinutesPerSecond);
    mWholeNoteMilliseconds = beatSeconds * kMillisecondsPerSecond * static_cast<float>(denominator);
    // SetValue clamps and snaps again, so a note that the new tempo makes too long for the range
    // gives way to a shorter one, and mNoteValue changes with it.
    if (mSyncOn)
        SetValue(Duration(mNoteValue.GetIndex()));
}

void DControlTempoSyncNode::SetValue(float value)
{
    if (!mSyncOn) {
        DControlFloatNode::SetValue(value);
        return;
    }
    if (IsDisabled())
        return;
    value = SnapToNoteValue(Clamp(value));
    if (!IsWorthTaking(GetValue(), value))
        return;
    // Here the normal follows from the snapped value, unlike in SetNormal, so the knob moves to
    // the note's place.
    Store(value, ValueToNormal(value));

    const DMessagePtr notice = SyncedNotice();
    notice->SetString(kKeyCause, kCauseTempoChanged);
    NotifyObservers(notice);
}

void DControlTempoSyncNode::SetNormal(float normal)
{
    if (!mSyncOn) {
        DControlFloatNode::SetNormal(normal);
        return;
    }
    // Compares normals rather than values, since a small turn can stay on the same note and must
    // still be stored and announced.
    if (IsDisabled() || !IsWorthTaking(GetNormal(), normal))
        return;
    // The normal stays where the user put it, so the knob turns smoothly while the value steps.
    Store(SnapToNoteValue(NormalToValue(normal)), normal);
    NotifyObservers(SyncedNotice());
}

DMessagePtr DControlTempoSyncNode::SyncedNotice()
{
    const DMessagePtr notice =
        MakeMessage(kMsgValueChanged, {{Path(), GetValue()}, {Path() + kSuffixNormal, GetNormal()}});
    mNoteValue.WriteMeta(notice);
    return notice;
}

void DControlTempoSyncNode::TargetValueChanged(const DMessagePtr& message)
{
    if (const std::string* position = message->PeekString(mSyncSwitch.Path())) {
        mSyncOn = *position == kSwitchOn;
        // mSyncOn is already set, so SetValue snaps the free time: at 2000 ms to the whole note,
        // 400 ms becomes 375.
        if (mSyncOn)
            SetValue(GetValue());
        NotifyObservers(message);
    }
    HandleMessage(message);
}

void DControlTempoSyncNode::SetEnabled(bool enabled)
{
    mNoteValue.SetEnabled(enabled);
    mSyncSwitch.SetEnabled(enabled);
    SetOwnEnabled(enabled);
}

void DControlTempoSyncNode::WriteMeta(const DMessagePtr& message)
{
    DControlFloatNode::WriteMeta(message);
    mNoteValue.WriteMeta(message);
    mSyncSwitch.WriteMeta(message);
}

void DControlTempoSyncNode::ReadMeta(const DMessagePtr& message)
{
    // Both children are read before the refresh below, which takes its note from mNoteValue.
    mSyncSwitch.ReadMeta(message);
    mNoteValue.ReadMeta(message);

    // The switch's own notice may still be queued. It snaps whatever value it finds, which must by then be the saved
    // note value.
    mSyncOn = mSyncSwitch.Equals(kSwitchOn);
    // A synced time is worked out anew from the tempo; only a free one is taken from the saved
    // milliseconds.
    if (mSyncOn)
        RefreshFromTempo();
    else if (const auto saved = message->FindFloat(Path()))
        RestoreFreeTime(*saved);
}

/// Even while disabled: an effect enables its times only once it runs, which is after its settings are read.
void DControlTempoSyncNode::RestoreFreeTime(float milliseconds)
{
    // The saved number may lie outside the range. If the clamped value is the one already held,
    // nothing is stored and no notice goes out.
    const float value = Clamp(milliseconds);
    if (value == GetValue())
        return;
    Store(value, ValueToNormal(value));
    SendValueNotice();
}

void DControlTempoSyncNode::WriteState(const DMessagePtr& message)
{
    // Runs first, so that the removal below acts on the finished state.
    DControlFloatNode::WriteState(message);
    // Controls show the note value whenever the state has one.
    if (!mSyncOn)
        message->RemoveItem(mNoteValue.Path());
}

} // namespace marrowfen
