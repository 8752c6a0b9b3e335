/*
 * Brings riffs and transports to rest and hands mode, tempo and length to a transport, through
 * free functions that keep no state. Parking and rewinding stop the transport before they set the
 * riff's position, so the layers are primed for a place that no longer moves. The two length
 * functions get past a fixed length differently: one lifts the flag for a moment, the other leaves
 * it alone.
 */
#include "riffs/song/RiffControl.h"

#include "backing/drums/DDrummerBay.h"
#include "engine/DStereoMixerChannel.h"
#include "foundation/AudioThreadRules.h"
#include "riffs/DRiffBay.h"
#include "riffs/song/SongMessages.h"

namespace marrowfen {

namespace {

template <class Change>
void ChangeLength(DTransportNode& transport, Change change)
{
    const bool fixed = transport.IsLengthFixed();
    transport.SetLengthFixed(false);
    change();
    transport.SetLengthFixed(fixed);
}

} // namespace

void SilenceRiff(DRiffBay& riff)
{
    riff.Suspend();
    riff.GetSwitcherChannel()->SetMute(true);
}

void ParkRiff(DRiffBay& riff)
{
    DTransportNode& transport = *riff.GetTransport();
    transport.Stop();
    // Read after the stop, so the layers are primed for the very sample where the transport
    // stands.
    riff.SetPosition(kPrimeLater, transport.GetSamplePosition());
    SilenceRiff(riff);
    if (DDrummerBay* drums = riff.GetDrummerBay())
        drums->GetDrummer()->ReleaseSlices();
}

void RewindRiff(DRiffBay& riff)
{
    riff.GetTransport()->Stop();
    riff.SetPosition(kPrimeLater, 0);
}

void StopAndRewind(DTransportNode& transport)
{
    transport.Stop();
    transport.SetSamplePosition(0);
}

void DisableLeadIn(DRiffBay& riff)
{
    DControlStringNode& leadIn = riff.LeadInNode();
    leadIn.SetDisabled(false);
    // The choices go in before the value, so that the value is one of them when it is set.
    leadIn.SetChoices({kLeadInNotAvailable});
    leadIn.SetValue(kLeadInNotAvailable);
    leadIn.SetDisabled(true);
}

void TakeMode(DTransportNode& transport, const std::string& mode)
{
    if (mode == kModeStop)
        transport.Stop();
    else if (mode == kModePlay)
        transport.Play();
    else if (mode == kModeRecord)
        transport.Record();
    else
        transport.SetMode(mode);
}

void TakeTempoAndMeter(DTransportNode& transport, const DTransportNode& source)
{
    transport.SetTempo(source.GetTempo());
    transport.SetTimeSignature(source.GetTimeSigNumerator(), source.GetTimeSigDenominator());
}

void TakeLength(DTransportNode& transport, int64_t bars)
{
    ChangeLength(transport, [&] { transport.SetLength(bars); });
}

void TakeLengthCovering(DTransportNode& transport, int64_t samples)
{
    // Without unfixing the length, whose views would be told twice, on the audio thread, of what they may edit. Once a
    // bar at most, the views are told of the new length, under the tree lock.
    const DAudioChange lengthens;
    transport.SetLengthEvenIfFixed(transport.BarsSpanning(samples));
    // Adds a bar when the bars found still fall short: for 100,000 samples and a length of 99,999,
    // one bar more.
    if (transport.LengthInSamples() < samples)
        transport.SetLengthEvenIfFixed(transport.GetLength() + 1);
}

} // namespace marrowfen
