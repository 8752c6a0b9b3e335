#include "engine/transport/DTransportNode.h"

#include <cmath>

namespace marrowfen {

namespace {

constexpr double kQuarterNotesPerWhole = 4.0;
constexpr double kTempoToBeatsPerSecond = 1.0 / 60000.0;

bool IsPositionKey(std::string_view key, std::string_view path)
{
    return key.starts_with(path) && key.substr(path.size()) == kSuffixPosition;
}

} // namespace

int64_t DTransportNode::LengthInBeats() const
{
    return TruncateToInt64(BarsToBeats(GetLength()));
}

int64_t DTransportNode::LengthInTicks() const
{
    const double denominator = static_cast<double>(GetTimeSigDenominator());
    return TruncateToInt64(BarsToBeats(GetLength()) * kQuarterNotesPerWhole / denominator * kTicksPerQuarterNote);
}

double DTransportNode::LengthInSeconds() const
{
    return BarsToSeconds(GetLength());
}

int64_t DTransportNode::LengthInSamples() const
{
    return TruncateToInt64(std::floor(LengthInSeconds() * GetSampleRate()));
}

double DTransportNode::BarsToBeats(int64_t bars) const
{
    return static_cast<double>(GetTimeSigNumerator()) * static_cast<double>(bars);
}

double DTransportNode::BarsToSeconds(int64_t bars) const
{
    const double tempo = static_cast<double>(GetTempo());
    const double denominator = static_cast<double>(GetTimeSigDenominator());
    return BarsToBeats(bars) * kQuarterNotesPerWhole / (tempo * denominator * kTempoToBeatsPerSecond);
}

void DTransportNode::SetLengthFromSamples(int64_t samples)
{
    mLength.SetValue(BarsSpanning(samples));
}

int64_t DTransportNode::BarsSpanning(int64_t samples) const
{
    // Lengths in samples are rounded down, and a song's is the sum of its riffs'. So a whole number of bars can fall
    // short by up to a sample for each bar, and the last bar must not be lost over that.
    const double samplesPerBar = BarsToSeconds(1) * GetSampleRate();
    const int64_t nearest = TruncateToInt64(std::round(static_cast<double>(samples) / samplesPerBar));
    const double exact = std::floor(BarsToSeconds(nearest) * GetSampleRate());
    const bool spansNearest = exact - static_cast<double>(samples) <= static_cast<double>(nearest) - 1;
    return spansNearest || nearest <= 0 ? nearest : nearest - 1;
}

void DTransportNode::Advance(int64_t frames)
{
    if (!mTracksTicks) {
        mSamplePosition += frames;
        return;
    }

    // A tempo set on another thread is in force before its notice arrives.
    const DPPQConverter clock(GetTempo(), GetSampleRate());
    if (mPositionTempo.exchange(clock.GetTempo()) != clock.GetTempo())
        mSamplePosition = clock.TicksToSamples(mTickPosition);

    int64_t oldTicks = mTickPosition;
    int64_t samples = mSamplePosition += frames;
    int64_t ticks = clock.SamplesToTicks(samples);
    mTickDelta = static_cast<int32_t>(ticks - oldTicks);

    // Exchanged rather than stored, so that a seek made meanwhile on another thread wins.
    const int64_t lengthInTicks = LengthInTicks();
    if (ticks >= lengthInTicks && mLoop) {
        mSamplePosition.compare_exchange_strong(samples, samples - LengthInSamples());
        ticks -= lengthInTicks;
    }
    mTickPosition.compare_exchange_strong(oldTicks, ticks);
}

void DTransportNode::WrapPosition()
{
    const int64_t lengthInSamples = LengthInSamples();
    const int64_t samples = mSamplePosition;
    if (lengthInSamples <= 0 || samples < lengthInSamples)
        return;
    mSamplePosition = samples % lengthInSamples;

    const int64_t lengthInTicks = LengthInTicks();
    if (mTracksTicks && lengthInTicks > 0)
        mTickPosition = SamplesToTicks(samples % lengthInSamples) % lengthInTicks;
}

void DTransportNode::KeepMusicalPosition()
{
    mPositionTempo = GetTempo();
    mSamplePosition = TicksToSamples(mTickPosition);
}

void DTransportNode::SetSamplePosition(int64_t samples)
{
    if (mSamplePosition.exchange(samples) == samples || !mTracksTicks)
        return;
    const int64_t ticks = SamplesToTicks(samples);
    mPositionTempo = GetTempo();
    mTickPosition = ticks;
    SendPositionNotice(ticks);
}

void DTransportNode::SetTickPosition(int64_t ticks)
{
    if (mTickPosition.exchange(ticks) == ticks)
        return;
    mPositionTempo = GetTempo();
    mSamplePosition = TicksToSamples(ticks);
    SendPositionNotice(ticks);
}

// Named ahead, with a first notice, so that not even the first seek of a song's riff takes anything from the heap. Only
// a node in a looper has its path ready; outside one, the first seek names them.
void DTransportNode::PathChanged()
{
    if (!Looper())
        return;
    NamePositionNotices();
    (void)mPositionNotices.Take(*mPositionKey.Read());
}

void DTransportNode::LooperChanged()
{
    PathChanged();
}

void DTransportNode::NamePositionNotices()
{
    if (const std::string& path = Path(); !IsPositionKey(*mPositionKey.Read(), path))
        mPositionKey.Set(path + kSuffixPosition);
}

void DTransportNode::SendPositionNotice(int64_t ticks)
{
    if (!HasObservers())
        return;
    NamePositionNotices();
    const DPublished<std::string>::Reader key = mPositionKey.Read();
    const DMessagePtr notice = mPositionNotices.Take(*key);
    notice->SetSmallInt64(ticks);
    NotifyObservers(notice);
}

// A whole state has the position among the items of this transport, whose keys begin with its path and lie together.
std::optional<int64_t> DTransportNode::ReportedPosition(const DMessage& message) const
{
    const std::string& path = Path();
    if (message.IsSmall())
        return IsPositionKey(message.SmallName(), path) ? message.FindInt64(message.SmallName()) : std::nullopt;
    const DMessage::ItemMap& items = message.Items();
    for (auto item = items.lower_bound(path); item != items.end() && item->first.starts_with(path); ++item)
        if (IsPositionKey(item->first, path))
            return message.FindInt64(item->first);
    return std::nullopt;
}

} // namespace marrowfen
