/*
 * Acts as the servers behind a shared song, so that a client can log in, open the song and receive
 * changes to it. The client asks the tracker for the song and is sent on to the session server,
 * which checks the password and hands out names and numbers. The test decides when the song goes
 * out: Invite, then SendSong once the client has asked, then EndSong. Until EndSong the client is
 * in the middle of its sync.
 */
#include "support/app/StandInJamlace.h"

#include "audiofiles/DWavPackStream.h"
#include "collaboration/CollaborationMessages.h"
#include "foundation/files/AppFolders.h"

#include <fstream>
#include <iterator>

namespace marrowfen::test {

namespace {

constexpr int kBob = 2;
// Granted numbers start above those the song uses itself, layer 0 and riff7.
constexpr int kFirstGrant = 10;
constexpr int kFirstNewRiff = 20;
// In thousandths of a beat per minute, so 240 beats a minute. A bar of four beats then lasts one
// second, which fits kFramesInBar.
constexpr int kTempo = 240'000;

std::string LayerFileName(int number)
{
    return "riffs/riff7/bob" + std::to_string(number) + ".wv";
}

std::string PackedSquareWave(int frames)
{
    // Two samples a frame, for left and right. The sign changes every 200 samples, which is every
    // 100 frames.
    std::vector<int16_t> samples(2 * frames);
    for (size_t index = 0; index < samples.size(); ++index)
        samples[index] = index / 200 % 2 ? 8000 : -8000;
    const std::string path = GetSongsFolder() + "square.wv";
    // The stream is not kept, so it is gone by the end of this statement and the file can be read
    // back whole. The size is in bytes: 44,100 frames are 88,200 samples or 176,400 bytes.
    DWavPackStream::Open(path, StreamMode::Write, DWavPackStream::kLossless, true)
        ->Write(samples.data(), std::ssize(samples) * sizeof(int16_t));
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

} // namespace

StandInJamlace::StandInJamlace()
{
    // The settings name the tracker alone; the client learns the session's port from the answer to
    // "opensong".
    WriteServiceSettings({{"communityhost", kLoopback}, {"trackerport", tracker.Port()}, {"accountname", kAccount}});
    tracker.AcceptPassword(kPassword);
    tracker.OnCall("opensong", [port = session.Port()](const DMessagePtr&) {
        return MakeMessage(kMsgData, {{"server", kLoopback}, {"port", port}, {kKeyTitle, kSongTitle}});
    });
    session.OnCall("login", [](const DMessagePtr& request) {
        // A wrong password is answered too, with "authorized" false. The account name is not
        // checked.
        const bool known = request->StringOr(kKeyPassword) == kPassword;
        return MakeMessage(kMsgData, {{"authorized", known}, {"premium", 1}, {kKeyClientId, kClientId}});
    });
    // The counter is shared, so that copies of the handler go on from the same number: riff20,
    // riff21 and so on.
    session.OnCall("newriffname", [next = std::make_shared<int>(kFirstNewRiff)](const DMessagePtr&) {
        return MakeMessage(kMsgData, {{kKeyRiffName, "riff" + std::to_string((*next)++)}});
    });
    session.OnCall("reservelayer", [grants = std::make_shared<std::map<std::string, int>>()](const DMessagePtr& call) {
        // Each riff has its own count, which starts at 0: the first two calls for a riff get 10
        // and 11, and the first for another riff gets 10 again.
        return MakeMessage(kMsgData, {{kKeyLayerId, kFirstGrant + (*grants)[call->StringOr(kKeyRiffName)]++}});
    });
}

void StandInJamlace::Invite()
{
    tracker.Send(MakeMessage(kMsgOpenSongLink, {{kKeySongLink, std::string("jamlace://fretgrove/") + kSongTitle}}));
}

bool StandInJamlace::IsAskedForSong() const
{
    // The same message type goes both ways: from the client it asks for the song, and from the
    // server it opens the answer.
    return !session.Messages(kMsgBeginSync).empty();
}

void StandInJamlace::SendSong()
{
    // The count of 1 stands for the one layer file sent below.
    session.Send(MakeMessage(kMsgBeginSync, {{kKeyFileCount, 1}}));
    for (const char* musician : {"bob", kAccount})
        session.Send(MakeMessage(kMsgMusicianJoined, {{kKeyMusician, musician}}));
    session.Send(MakeMessage(kMsgRiffAdded, {{kKeyRiffName, kSongLayersRiffName}, {kKeyCreator, "bob"}}));
    SendChange(kMsgRiffAdded,
               {{Key("title"), "Verse"}, {Key("transport.tempo"), kTempo}, {Key("transport.length"), 1}});
    AnnounceLayer(0);
    SendLayerFile(0);
    session.Send(MakeMessage(kMsgServerSongPlaylist, {{"song.edit0.riff", kRiff}}));
}

void StandInJamlace::EndSong()
{
    session.Send(MakeMessage(kMsgEndSync));
}

// Puts the items on top of what each change carries: the riff, and Bob as its author.
void StandInJamlace::SendChange(int32_t what, std::initializer_list<DMessageEntry> items)
{
    const DMessagePtr change = MakeMessage(what, {{kKeyRiffName, kRiff}, {kKeyClientId, kBob}, {kKeyCreator, "bob"}});
    change->MergeFrom(MakeMessage(what, items));
    session.Send(change);
}

// The file name ties the two halves together, as SendLayerFile sends the sound under the same one.
void StandInJamlace::AnnounceLayer(int number)
{
    const std::string strip = Key("layer" + std::to_string(number));
    SendChange(kMsgAddLayer, {{kKeyLayerId, number},
                              {kKeyFileName, LayerFileName(number)},
                              {strip + ".title", "Bob's guitar"},
                              {strip + ".creator", "bob"},
                              {strip + ".originalcreator", "bob"}});
}

void StandInJamlace::SendLayerFile(int number, int frames)
{
    session.SendFile(LayerFileName(number), PackedSquareWave(frames));
}

std::string StandInJamlace::Key(const std::string& path)
{
    // Key("title") gives ".app.lb.riff7.title".
    return std::string(".app.lb.") + kRiff + '.' + path;
}

} // namespace marrowfen::test
