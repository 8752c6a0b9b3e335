#pragma once

#include "support/network/StandInServer.h"

namespace marrowfen::test {

/// The tracker that this test's settings name, and the session server of its one song. That song has the song layers
/// and Bob's riff "riff7", with one layer of his; it is used once in the playlist.
class StandInJamlace {
public:
    static constexpr char kAccount[] = "ada";
    static constexpr char kPassword[] = "opensesame";
    static constexpr char kSongTitle[] = "Porch";
    static constexpr char kRiff[] = "riff7";
    static constexpr int kClientId = 1;
    static constexpr int kFramesInBar = 44'100;

    StandInJamlace();

    void Invite();
    /// Whether the client has asked for the song.
    bool IsAskedForSong() const;
    /// All of the song but its end.
    void SendSong();
    void EndSong();

    /// Something that Bob has done to kRiff.
    void SendChange(int32_t what, std::initializer_list<DMessageEntry> items);
    /// The two halves of a layer of Bob's, which lasts one bar.
    void AnnounceLayer(int number);
    void SendLayerFile(int number, int frames = kFramesInBar);
    /// The path of a node in kRiff.
    static std::string Key(const std::string& path);

    StandInServer tracker;
    StandInServer session;
};

} // namespace marrowfen::test
