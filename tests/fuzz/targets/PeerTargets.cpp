// What a server and a mobile recorder send.

#include "app/mobile/DeviceSongs.h"
#include "app/mobile/DeviceTracks.h"
#include "foundation/DException.h"
#include "foundation/DMetaText.h"
#include "foundation/files/DFileStream.h"
#include "fuzz/targets/FuzzTarget.h"
#include "network/NetworkMessages.h"
#include "network/transport/DFileReceiver.h"
#include "network/transport/WireFormat.h"
#include "support/backing/WaveBytes.h"

namespace marrowfen::fuzz {

namespace {

/// Takes frames as a connection does, and keeps the files among them.
class FrameSink {
public:
    // Runs however RunNetworkFrames is left, also when a DException unwinds it, so files of an
    // input that broke off are checked too. Without a file there is no folder to look through.
    ~FrameSink()
    {
        if (mFolder)
            mFolder->RequireAllInside(kRoot);
    }

    void Take(const Frame& frame)
    {
        // TakeFrame cuts the frame that it returns off the front of its argument. An empty rest
        // therefore shows that the encoded length matches what is read back.
        std::string encoded = EncodeFrame(*frame.message, frame.data);
        const auto again = TakeFrame(encoded);
        Require(again && encoded.empty() && again->data == frame.data, "a frame can be passed on");

        const int32_t what = frame.message->What();
        if (what == kMsgFileBegin) {
            if (!mFolder)
                mFolder.emplace();
            // A second begin replaces a file that was not ended, without a Commit for it. Data and
            // end frames that come with no file open are passed over.
            mFile.emplace(mFolder->Path() + kRoot, frame.message);
        } else if (what == kMsgFileData && mFile) {
            mFile->Append(frame.data);
        } else if (what == kMsgFileEnd && mFile) {
            mFile->Commit();
            mFile.reset();
        }
    }

private:
    static constexpr char kRoot[] = "songs/shared/";

    // Declared before mFile, so that the receiver is destroyed first, while its folder still
    // exists.
    std::optional<ScratchFolder> mFolder;
    std::optional<DFileReceiver> mFile;
};

bool RunNetworkFrames(std::string_view input)
{
    // Small packets split frames at changing places, as a connection may: 50 bytes arrive as 23,
    // 23 and 4. What is left of a frame waits in received for the next packet.
    constexpr size_t kPacketBytes = 23;
    FrameSink sink;
    std::string received;
    try {
        for (size_t offset = 0; offset < input.size(); offset += kPacketBytes) {
            received += input.substr(offset, kPacketBytes);
            while (const auto frame = TakeFrame(received))
                sink.Take(*frame);
        }
    } catch (const DException&) {
        return false;
    }
    // Bytes left over mean that the input stopped inside a frame.
    return received.empty();
}

Inputs NetworkFrameSeeds()
{
    const std::string nested = EncodeItems(*MakeMessage(kMsgData, {{"title", "\"Caf\xc3\xa9\"\n"}, {"gain", 0.5f}}));
    return {EncodeFrame(*MakeMessage(kMsgRemoteCall, {{kKeyCallId, 1}, {"gain", 0.5f}, {"values", nested}})),
            EncodeFrame(*MakeMessage(kMsgFileBegin, {{kKeyFileName, "riffs/riff1/take.wv"}})) +
                EncodeFrame(*MakeMessage(kMsgFileData), "audio") +
                EncodeFrame(*MakeMessage(kMsgFileEnd, {{kKeyFileComplete, 1}}))};
}

bool ReadAsTrack(std::string_view reply)
{
    // The folder comes first, so that both streams are closed before it is removed.
    const ScratchFolder folder;
    const auto wave = DFileStream::Open(folder.Write("track.wav", reply), StreamMode::Read);
    const auto layer = DFileStream::Create(folder.Path() + "track.psi", StreamMode::Write);
    return ConvertTrack(*wave, *layer, [](int64_t pieceBytes, int64_t trackBytes) {
        Require(pieceBytes > 0 && pieceBytes <= trackBytes, "progress is a part of the track");
    });
}

bool ReadAsSong(const std::string& reply)
{
    const auto song = DDeviceSong::Parse(reply);
    if (!song)
        return false;
    const DMessagePtr values = song->RiffValues("song.rif");
    const DMessagePtr read = DMetaText::Parse(values->ToMetaText());
    // Equal counts catch a value whose quotes or line breaks swallow or split entries, which a
    // text that merely parses could hide.
    Require(read && read->Items().size() == values->Items().size(), "the imported riff file can be read whole");
    return true;
}

bool RunDeviceReply(std::string_view input)
{
    const std::string reply(input);
    // Enough of a wave file's RIFF mark to tell audio from text. Text goes through all three
    // parsers, the two lists first, so that a reply accepted as a song doesn't skip them.
    if (reply.starts_with("RIF"))
        return ReadAsTrack(reply);
    const size_t names = ParseSongList(reply).size() + ParseSongLinks(reply).size();
    return ReadAsSong(reply) || names > 0;
}

Inputs DeviceReplySeeds()
{
    const auto entry = [](const std::string& key, const std::string& kind, const std::string& value) {
        return "\t<key>" + key + "</key>\n\t<" + kind + '>' + value + "</" + kind + ">\n";
    };
    std::string song = entry("tempo", "integer", "96000") + entry("timesignum", "integer", "3") +
                       entry("timesigdenom", "integer", "4") + entry("gain", "real", "1.5");
    for (int track = 0; track < DDeviceSong::kTrackCount; ++track)
        song += entry("data", "integer", "1") + entry("pan", "real", "0.25") + entry("level", "real", "0.7");
    return {song, entry("name", "string", "First Song"), "<a class=\"downloadButton\" href=\"Song/track_1.wav\">1</a>",
            test::WaveFile(test::FormatChunk(1) + test::DataChunk({1, -2, 3, -4}))};
}

} // namespace

const FuzzTarget kNetworkFrames{"network_frames", RunNetworkFrames, NetworkFrameSeeds};
const FuzzTarget kDeviceReply{"device_reply", RunDeviceReply, DeviceReplySeeds};

} // namespace marrowfen::fuzz
