/*
 * Plays the click of a riff and an accent on the first beat of each bar, using the sections of a
 * drummer. A choice of sound travels from TargetValueChanged through ChoosePart to the loader,
 * which runs LoadChosenPart; mPartDue tells it whether a choice is still waiting. During playback
 * UpdateBeat watches for a block that reaches a new bar, restarts the clicks there and starts the
 * accent as a fill. TickRate ties the players' speed to the time signature.
 */
#include "backing/drums/DMetronome.h"

#include "backing/BackingMessages.h"
#include "backing/DMultiRexPlayer.h"
#include "backing/drums/DDrumLoader.h"
#include "backing/drums/DPartLoadStatus.h"
#include "engine/transport/DTransportNode.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/ContentFiles.h"
#include "foundation/files/FileHelpers.h"

namespace marrowfen {

namespace {

constexpr char kLightOn[] = "On";
constexpr char kLightOff[] = "Off";
// A quarter of a beat.
constexpr int64_t kAccentTicks = kTicksPerQuarterNote / 4;
constexpr double kQuarterNotesPerWhole = 4.0;

/// Null when there is no such part.
DMessagePtr ReadMetronomePart(const std::string& name)
{
    std::string path;
    if (!FindMetronomeFile(name, path))
        return nullptr;
    const DMessagePtr part = ReadMessageFile(path);
    part->SetString(kKeyPartName, name);
    part->SetString(kKeyPartPath, FolderOf(path));
    return part;
}

} // namespace

DMetronome::DMetronome(std::string_view name)
    : DDrummer(name),
      mPart(MakeChild<DControlStringNode>("Part", "None")),
      mTempoLight(MakeChild<DControlStringNode>("TempoLight", kLightOn)),
      mLoadChosenPart(MakeRepeatingLoaderJob([this] { LoadChosenPart(); }))
{
    mPart->AddObserver(this);
    mTempoLight->SetChoices({kLightOn, kLightOff});
    DStringList parts;
    ListMetronomeParts(parts);
    mPart->SetChoices(parts);
}

DMetronome::~DMetronome()
{
    // Done here and not left to the base class, because the loader's job calls LoadChosenPart, and
    // mPartDue is gone by the time the base destructor runs.
    CloseLoading();
}

void DMetronome::SetEnabled(bool enabled)
{
    mPart->SetEnabled(enabled);
    DDrummer::SetEnabled(enabled);
}

void DMetronome::WriteMeta(const DMessagePtr& message)
{
    mPart->WriteMeta(message);
    DDrummer::WriteMeta(message);
}

void DMetronome::ReadMeta(const DMessagePtr& message)
{
    mPart->ReadMeta(message);
    DDrummer::ReadMeta(message);
}

// Parts.

void DMetronome::TargetValueChanged(const DMessagePtr& message)
{
    if (message->Has(mPart->Path()))
        ChoosePart();
    else
        DDrummer::TargetValueChanged(message);
}

void DMetronome::ChoosePart()
{
    auto* loader = FindNode<DDrumLoader>(kPathDrumLoader);
    if (!loader)
        return;
    // Set before the message goes out, or the loader could run the job first, find nothing due and
    // drop the choice.
    mPartDue = true;
    SendMessage(loader, mLoadChosenPart);
}

// A choice that has been overtaken by the time the loader gets to it is not loaded on the way to the last one.
void DMetronome::LoadChosenPart()
{
    // Cleared before the value is read. A choice made in between sets it again and is loaded by
    // its own message; clearing it afterwards would lose that choice.
    if (!mPartDue.exchange(false))
        return;
    const std::string name = mPart->GetValue();
    if (ToLower(name) == "none")
        return;
    SetLoader(FindNode<DDrumLoader>(kPathDrumLoader));
    try {
        LoadPart(ReadMetronomePart(name));
    } catch (const DException& exception) {
        DException::Log(exception);
    }
}

void DMetronome::LoadPart(const DMessagePtr& part)
{
    if (!part)
        return;
    // Stays empty for a part without a name, and otherwise shows the status until LoadSections has
    // returned.
    std::optional<DPartLoadStatus> status;
    if (const std::string* name = part->PeekString(kKeyPartName))
        status.emplace(*this, *name);
    LoadSections(part);
}

// The clock. The players run faster or slower than the transport, so that their quarter note lasts one beat.

double DMetronome::TickRate() const
{
    const DTransportNode* transport = GetTransport();
    // In 6/8 this gives 8 / 4 = 2, so the players run twice as fast and their quarter note lasts
    // an eighth; in 2/2 it gives 0.5.
    return transport ? static_cast<double>(transport->GetTimeSigDenominator()) / kQuarterNotesPerWhole : 1.0;
}

void DMetronome::TempoChanged(int64_t tempo)
{
    DDrummer::TempoChanged(tempo);
    if (IsPlaying())
        RestartClicks();
}

void DMetronome::TimeSignatureChanged(int64_t /*numerator*/, int64_t /*denominator*/)
{
    // TickRate depends on the denominator, so the current tempo is sent through again although it
    // has not changed itself.
    if (const DTransportNode* transport = GetTransport())
        TempoChanged(transport->GetTempo());
}

void DMetronome::TransportStopped()
{
    mFirstBeat = true;
    DDrummer::TransportStopped();
}

// One tick is taken off the position so that a beat starting exactly there still counts as new.
// With Q ticks to a beat, position 2Q enters beat 1 and leaves beat 2 its accent, while 2Q + 1
// enters beat 2.
void DMetronome::PowerChanged(bool on)
{
    DDrummer::PowerChanged(on);
    // A beat that has begun gets no late accent.
    if (const int64_t position = PlayerPosition(); IsPlaying() && position > 0)
        EnterBeat((position - 1) / kTicksPerQuarterNote);
    mTempoLight->SetValue(on ? kLightOn : kLightOff);
}

void DMetronome::UpdateBeat(const DTransportNode& transport, uint32_t ticks)
{
    const int64_t position = PlayerPosition();
    const int64_t beat = (position + ticks) / kTicksPerQuarterNote;
    // The beat is the one in which the block ends. EnterBeat comes first in the test so that it
    // hears of beats within a bar too.
    if (!EnterBeat(beat) || beat % transport.GetTimeSigNumerator() != 0)
        return;
    // Without a loop, a riff of 16 beats gets no accent on beat 16, which lies past its end.
    if (!transport.IsLoopOn() && beat == transport.LengthInBeats())
        return;
    if (beat == 0 && !std::exchange(mFirstBeat, false))
        return;

    // With Q ticks to a beat, a block that starts Q/2 before beat 4 would end its accent Q/4
    // before the bar; the larger value, 4Q + 1, carries it past the bar line.
    RestartClicks();
    // A long block can begin more than an accent's length before the bar does.
    StartFill(position, std::max(position + kAccentTicks, beat * kTicksPerQuarterNote + 1));
}

void DMetronome::RestartClicks()
{
    const int64_t position = PlayerPosition();
    // Fills are left out so that a running accent is not cut off, and stopped players stay
    // stopped.
    for (const auto& section : Sections())
        if (!section->IsFill() && !section->Player().IsStopped())
            section->Player().Start(position);
}

} // namespace marrowfen
