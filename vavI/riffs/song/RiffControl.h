#pragma once

#include <cstdint>
#include <string>

namespace marrowfen {

class DRiffBay;
class DTransportNode;

// The switcher's small steps on one riff or transport, for the engine's thread.
//
// A riff comes to rest primed where it will start again, by the file loop, so that the start that brings it back finds
// its layers ready and the audio thread touches no disk for it.

// The first argument of DRiffBay::SetPosition: the file loop primes the layers, and the audio thread never reads them.
inline constexpr bool kPrimeLater = true;

/// Suspends the riff and mutes its channel, which would otherwise repeat the riff's last block.
void SilenceRiff(DRiffBay& riff);
/// Stops and silences the riff, and cuts off its drummer. Its layers get ready to go on from where it stands.
void ParkRiff(DRiffBay& riff);
/// Stops the riff at its start, where its layers get ready to play again.
void RewindRiff(DRiffBay& riff);
void StopAndRewind(DTransportNode& transport);
/// Leaves the song-layers riff's "leadin" with one disabled choice.
void DisableLeadIn(DRiffBay& riff);

/// SetMode, but the transport moves or stands at once, before its notice comes back.
void TakeMode(DTransportNode& transport, const std::string& mode);
void TakeTempoAndMeter(DTransportNode& transport, const DTransportNode& source);

// These two also change a length that is fixed against the user.
void TakeLength(DTransportNode& transport, int64_t bars);
/// The fewest bars that hold all of the samples.
void TakeLengthCovering(DTransportNode& transport, int64_t samples);

} // namespace marrowfen
