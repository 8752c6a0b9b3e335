/*
 * Plays two outside services: a publishing server that answers with its licences and destinations,
 * and a mobile recorder that offers songs over the web. The publisher writes the settings that
 * lead the client to it. The device serves property lists that describe its songs, and wave files
 * made on the spot for the tracks.
 */
#include "support/app/StandInServices.h"

#include "support/backing/WaveBytes.h"

namespace marrowfen::test {

StandInPublisher::StandInPublisher()
{
    AcceptPassword(kPassword);
    OnCall("songbeam_msg", [](const DMessagePtr&) { return Options(); });
    WriteServiceSettings({{"communityhost", kLoopback}, {"songbeamerport", Port()}, {"accountname", kAccount}});
}

DMessagePtr StandInPublisher::Options()
{
    // The number at the end of a key ties the entries together: the two addresses belong to the
    // third licence, and the others have none.
    return MakeMessage(kMsgData, {{"license_name_0", "All rights reserved"},
                                  {"license_name_1", "Attribution"},
                                  {"license_name_2", "Share alike"},
                                  {"license_url_2", "http://licences.test/share"},
                                  {"license_verify_2", "http://licences.test/verify"},
                                  {"destination_0", "My page"},
                                  {"destination_1", "The radio"}});
}

// Takes pairs rather than a map, because keys may repeat and their order counts. Nothing is
// escaped, so an element must come as finished XML, such as <integer>1</integer>.
std::string PropertyList(const std::vector<std::pair<std::string, std::string>>& keysAndElements)
{
    std::string text = "<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, element] : keysAndElements)
        text += "\t<key>" + key + "</key>\n\t" + element + "\n";
    return text + "</dict>\n</plist>\n";
}

StandInDevice::StandInDevice()
{
    Serve("/sessions.plist",
          PropertyList({{"name", "<string>Idea</string>"}, {"name", "<string>Porch Song</string>"}}));
    // The four "data" flags stand for tracks 1 to 4 in order, and 1, 0, 1, 0 matches the files
    // track_1 and track_3. The tempo is in thousandths, so 90000 is 90 beats a minute.
    Serve("/Porch Song/song.plist", PropertyList({{"data", "<integer>1</integer>"},
                                                  {"data", "<integer>0</integer>"},
                                                  {"data", "<integer>1</integer>"},
                                                  {"data", "<integer>0</integer>"},
                                                  {"tempo", "<integer>90000</integer>"}}));
    Record(4000);
}

// Call it again with another level to change what the device offers under the same paths.
void StandInDevice::Record(int16_t level)
{
    Serve("/Porch Song/track_1.wav", Track(level));
    Serve("/Porch Song/track_3.wav", Track(level));
}

std::string StandInDevice::Track(int16_t level)
{
    constexpr int kHalfPeriod = 50;
    // One sample a frame, as the track is mono. Frames 0 to 49 are at level, 50 to 99 at -level,
    // which makes 441 periods in the 44,100 frames.
    std::vector<int16_t> samples(kFrames);
    for (int frame = 0; frame < kFrames; ++frame)
        samples[frame] = frame / kHalfPeriod % 2 == 0 ? level : -level;
    return WaveFile(FormatChunk(1) + DataChunk(samples));
}

} // namespace marrowfen::test
