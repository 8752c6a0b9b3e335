#pragma once

#include "support/engine/JackProbe.h"

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace marrowfen::test {

enum class PipeWireStart { Now, Later };

/// A PipeWire instance of the test's own, with its session manager and a private session bus, clocked at 44100 Hz.
/// While it lives, ALSA's default device leads to it, for this process and those it starts, and its runtime folder is
/// theirs, also before it has started. It has one card, "card", made of two null nodes whose JACK ports show under
/// one name as a real card's do, and which PipeWire takes for its default output and input. With `cable`, what the
/// card plays comes back into its input, with no latency declared; a Loopback, on a card made without that cable, is
/// one that declares it.
///
/// A test program that links PipeWire's libjack reaches it as a JACK client too. Throws when it does not come up.
/// Declare it before any client, as with JackServer.
class PipeWireServer {
public:
    explicit PipeWireServer(bool cable = true, PipeWireStart start = PipeWireStart::Now);
    PipeWireServer(const PipeWireServer&) = delete;
    PipeWireServer& operator=(const PipeWireServer&) = delete;
    ~PipeWireServer();

    /// Processes started from now on reach the server through its JACK library, as `pw-jack` has them do.
    static void ServeJackClients();

    /// A JackProbe::Cable from the card's outputs back to its inputs, through this process's JACK library.
    static std::unique_ptr<JackProbe> Loopback(int converterFrames);
    /// Links the JACK client "probe", of any process, to the card as a loopback is: it plays into the card's inputs and
    /// hears what the card's outputs play.
    static void LinkTheProbe();

    /// Serves PulseAudio's clients too, through PipeWire's own PulseAudio server, as a desktop does. Also after a Kill
    /// and a Start.
    void ServePulseClients();

    /// Of one made to start later.
    void Start();
    /// Ends the server as a crash would, with its session manager, its bus and its card. Start brings them back.
    void Kill();
    /// Stops the server and its PulseAudio server where they are, as a hung server is: their sockets stay open and
    /// answer nothing. Thaw lets them go on.
    void Freeze() const;
    void Thaw() const;

    void RemoveCable() const;
    /// Plays the sound file into the card's inputs, and keeps what those inputs took in `enteredFile`, and what the
    /// card's outputs played meanwhile in `heardFile`, as WAV files of floats. For a card without its cable. Returns
    /// once the sound has been played.
    void PlayThroughTheCard(const std::string& soundFile, const std::string& enteredFile,
                            const std::string& heardFile) const;
    /// Has the server's graph run at that many frames, as another program's wish would; 0 lets it choose again.
    void ForceQuantum(int frames) const;

private:
    void Spawn(const std::vector<std::string>& arguments, const std::string& logName);
    pid_t Launch(const std::vector<std::string>& arguments, const std::string& logName) const;
    void CreateCard(bool cable) const;
    void StartPulseServer();

    std::string mFolder;
    bool mCable;
    bool mServesPulse = false;
    std::vector<pid_t> mProcesses;
};

} // namespace marrowfen::test
