#pragma once

#include "riffs/song/DRiffSwitcher.h"
#include "support/riffs/RiffRig.h"

namespace marrowfen::test {

/// A RiffRig with the switcher ".app.lb.rs" between its input and output, by way of a bypassed "AMP".
class SongRig : public RiffRig {
public:
    struct Shape {
        int64_t tempo = 240000;
        int64_t numerator = 4;
        int64_t denominator = 4;
        int64_t bars = 1;
    };

    explicit SongRig(int blockFrames = kDefaultBlockFrames);

    /// Adds a riff without backing, titled as it is named.
    DRiffBay& NewRiff(const std::string& name, const Shape& shape);
    DRiffBay& NewRiff(const std::string& name) { return NewRiff(name, Shape{}); }
    DRiffBay& NewSongLayers();
    /// Selects the riff, records the take on it and stops.
    void Record(DRiffBay& riff, const StereoSignal& take);

    void Insert(DRiffBay& riff, int64_t start);
    void Arrange(std::initializer_list<DRiffBay*> riffs);
    DRiffPlaylist Playlist() const;

    // These are handled before they return.
    void Send(const DMessagePtr& message);
    void Command(std::string_view command) { Send(MakeCommand(command)); }
    void Stop();

    DRiffSwitcher& switcher;
    DTransportNode& loop = *switcher.GetLoopTransport();
    DTransportNode& song = *switcher.GetSongTransport();
};

} // namespace marrowfen::test
