#pragma once

#include "support/network/StandInServer.h"
#include "support/network/StandInWebServer.h"

namespace marrowfen::test {

/// The publishing server that this test's settings name, with three licences and two destinations.
class StandInPublisher : public StandInServer {
public:
    static constexpr char kAccount[] = "ada";
    static constexpr char kPassword[] = "opensesame";

    StandInPublisher();
    static DMessagePtr Options();
};

/// One element a line, as the recorder apps write them.
std::string PropertyList(const std::vector<std::pair<std::string, std::string>>& keysAndElements);

/// A mobile recorder with two songs. The second, "Porch Song", is at 90 beats a minute and has tracks 1 and 3.
class StandInDevice : public StandInWebServer {
public:
    static constexpr int kFrames = 44100;

    StandInDevice();
    /// Serves both tracks, as square waves of this height.
    void Record(int16_t level);
    static std::string Track(int16_t level);
};

} // namespace marrowfen::test
