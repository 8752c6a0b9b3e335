#pragma once

#include "foundation/DMessage.h"

#include <optional>
#include <string>
#include <vector>

// What a mobile recorder says about its songs. The apps write one element a line, so their property lists and their
// page are taken apart as plain text.

namespace marrowfen {

/// One of the device's texts, always fresh: its songs change between imports. Nothing when it cannot be fetched whole.
std::optional<std::string> FetchDeviceText(const std::string& address);

/// The names in "sessions.plist".
std::vector<std::string> ParseSongList(const std::string& propertyList);
/// The song folders that the device's web page links to.
std::vector<std::string> ParseSongLinks(const std::string& page);
/// From the list, or else from the page. Nothing when the device gives neither.
std::optional<std::vector<std::string>> FetchSongNames(const std::string& deviceAddress);

/// The linear gain of a position, from 0 to 1, of the recorder's fader.
float FaderToGain(float position);

struct DDeviceTrack {
    /// Counts from 1.
    int number = 0;
    /// From -1 to 1.
    float pan = 0;
    float gain = 1;

    std::string WaveName() const { return "track_" + std::to_string(number) + ".wav"; }
    std::string LayerFileName() const { return "track_" + std::to_string(number) + ".psi"; }
};

/// A song's "song.plist".
struct DDeviceSong {
    static constexpr int kTrackCount = 4;

    /// Nothing for a text that describes fewer tracks than a recorder has.
    static std::optional<DDeviceSong> Parse(const std::string& propertyList);

    /// The contents of a riff file that has the tracks as the song layers.
    DMessagePtr RiffValues(const std::string& riffFile) const;

    /// Only those that hold a recording.
    std::vector<DDeviceTrack> tracks;
    int64_t tempo = 120'000;
    int64_t timeSigNumerator = 4;
    int64_t timeSigDenominator = 4;
};

} // namespace marrowfen
