/*
 * Fetches a mobile recorder's song list, song descriptions and page as text, and turns them into
 * song names and riff values. FetchSongNames picks the source of the names and the parser that
 * suits it. DDeviceSong::Parse gathers a description's values by key word, then builds a track for
 * each recorded one. RiffValues writes those tracks out as layers under dotted keys. All the
 * parsers cut the text at known marks and pair a key with the piece that follows it.
 */
#include "app/mobile/DeviceSongs.h"

#include "foundation/StringUtilities.h"
#include "network/http/DHTTPStream.h"
#include "riffs/song/SongMessages.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace marrowfen {

namespace {

constexpr int64_t kLongestText = 4 << 20;

constexpr int64_t kSongLayersBars = 960;
constexpr float kDeviceSampleRate = 44100.0f;

// The fader's three pieces meet at these positions.
constexpr float kFaderKnee = 0.34f;
constexpr float kFaderUnity = 0.66f;
constexpr float kKneeGain = 0.125f;
constexpr float kTopGain = 8.0f;

/// The pieces of text between the marks.
DStringList Pieces(std::string text, std::initializer_list<std::string_view> marks)
{
    // Longer marks must come before the bare "\n" and "\t" in the caller's list: once the line
    // ends are replaced, "</key>\n" matches nothing.
    for (const std::string_view mark : marks)
        text = ReplaceAll(text, mark, "|");
    // Neighbouring marks leave several bars in a row, so the pairing of key and value relies on
    // Tokenize giving no empty pieces between them.
    return Tokenize(text, '|');
}

/// The values of a song description under each key word, in the order of the text.
class DescriptionValues {
public:
    explicit DescriptionValues(const std::string& propertyList)
    {
        static constexpr std::string_view kWords[] = {"armed", "data",  "pan",        "gain",
                                                      "level", "tempo", "timesignum", "timesigdenom"};
        const DStringList pieces = Pieces(propertyList, {"\t<key>", "</key>\n", "\t<string>", "</string>\n", "\t<real>",
                                                         "</real>\n", "\t<integer>", "</integer>\n", "\n", "\t"});
        for (size_t index = 0; index + 1 < pieces.size(); ++index) {
            // A piece need only contain the word, and the first match in kWords takes the value.
            const auto word = std::ranges::find_if(kWords, [&](auto key) { return Contains(pieces[index], key); });
            if (word != std::end(kWords))
                mValues[*word].push_back(pieces[index + 1]);
        }
    }

    // Not const, since asking for an absent word adds an empty list. The map keeps the view itself
    // as its key, so pass only literals.
    const DStringList& All(std::string_view word) { return mValues[word]; }

    std::optional<float> OfTrack(std::string_view word, size_t track)
    {
        const auto value = track < All(word).size() ? ParseDouble(All(word)[track]) : std::nullopt;
        // Tested as a float, since a large double becomes infinite there. A NaN must stop here
        // too, as clamping would let it through.
        if (!value || !std::isfinite(static_cast<float>(*value)))
            return std::nullopt;
        return static_cast<float>(*value);
    }

    int64_t OfSong(std::string_view word, int64_t fallback)
    {
        // The last mention in the text counts. A value that is missing, unreadable, zero or
        // negative gives the fallback.
        const int64_t value = All(word).empty() ? 0 : ParseInt64(All(word).back()).value_or(0);
        return value > 0 ? value : fallback;
    }

private:
    std::map<std::string_view, DStringList> mValues;
};

// A pan of 0.75 in the text becomes 0.5 here. An explicit gain is taken as it is and wins over the
// level, which is a fader position and has to be converted. With neither, the track keeps its
// default gain of 1.
DDeviceTrack ReadTrack(DescriptionValues& values, int index)
{
    DDeviceTrack track{.number = index + 1};
    if (const auto pan = values.OfTrack("pan", index))
        track.pan = 2 * std::clamp(*pan, 0.0f, 1.0f) - 1;
    if (const auto gain = values.OfTrack("gain", index))
        track.gain = *gain;
    else if (const auto level = values.OfTrack("level", index))
        track.gain = FaderToGain(std::clamp(*level, 0.0f, 1.0f));
    return track;
}

void AddLayer(DMessage& values, const std::string& riff, const DDeviceTrack& track)
{
    const std::string title = "track" + std::to_string(track.number);
    // Slots count from 0 and follow the track's number, not its place in the list: if only tracks
    // 1 and 3 are recorded, the slots are layer0 and layer2.
    const std::string slot = ".layer" + std::to_string(track.number - 1);

    const std::string layer = riff + slot;
    values.SetString(layer + ".title", title);
    values.SetInt64(layer + ".number", track.number);
    values.SetString(layer + ".icon", "Guitar_Rhythm.png");
    values.SetFloat(layer + ".gain.gain", track.gain);
    values.SetFloat(layer + ".Panner.pan.pan", track.pan);
    values.SetFloat(layer + ".AutoGain.Automation", 1.0f);
    for (const char* name : {".mute", ".solo", ".lock"})
        values.SetString(layer + name, "off");
    // An effect runs while its "bypass" switch is on.
    for (const char* effect : {".Panner", ".AutoGain"})
        values.SetString(layer + effect + ".bypass", "on");
    // With these off, the layer is heard with no more than its gain and pan.
    for (const char* effect : {".AutoWah", ".Compressor", ".Echo", ".Eq", ".Modulator", ".Overdrive", ".Reverb"})
        values.SetString(layer + effect + ".bypass", "off");

    // The recording has its own branch beside the layer's settings. Track 3 gets
    // ".recorder.layer2" below the riff, with "track_3.psi" as its value.
    const std::string take = riff + ".recorder" + slot;
    values.SetString(take, track.LayerFileName());
    values.SetString(take + ".fullpath", Format("riffs/%s/%s", kSongLayersRiffName, track.LayerFileName()));
    values.SetInt64(take + ".startoffset", 0);
    values.SetString(take + ".title", title);
}

} // namespace

std::optional<std::string> FetchDeviceText(const std::string& address)
{
    DHTTPStream stream(address, kListLimits, DHTTPStream::Caching::Direct);
    // One byte beyond the limit, so that a text that is too long shows by its count instead of
    // passing as a whole one that was cut.
    std::string text(kLongestText + 1, '\0');
    text.resize(stream.Read(text.data(), std::ssize(text)));
    if (stream.Failed() || std::ssize(text) > kLongestText)
        return std::nullopt;
    return text;
}

std::vector<std::string> ParseSongList(const std::string& propertyList)
{
    const DStringList pieces = Pieces(propertyList, {"\t<key>", "</key>\n", "\t<string>", "</string>\n", "\n", "\t"});
    std::vector<std::string> names;
    for (size_t index = 0; index + 1 < pieces.size(); ++index)
        if (Contains(pieces[index], "name"))
            names.push_back(pieces[index + 1]);
    return names;
}

// A link to "Blues/track_1.wav" gives "Blues". Looking at first tracks alone names a song once,
// however many of its tracks are linked.
std::vector<std::string> ParseSongLinks(const std::string& page)
{
    constexpr std::string_view kFirstTrack = "/track_1.wav";
    std::vector<std::string> names;
    for (const std::string& piece : Pieces(page, {"<a class=\"downloadButton\" href=\"", "\">1</a>"}))
        if (piece.ends_with(kFirstTrack))
            names.push_back(piece.substr(0, piece.size() - kFirstTrack.size()));
    return names;
}

// The address must end in a slash, since the file name is appended directly. The page is asked for
// only when the list cannot be fetched; a list that arrives empty gives nothing. A text without
// songs gives an empty vector, which is not the same as no answer.
std::optional<std::vector<std::string>> FetchSongNames(const std::string& deviceAddress)
{
    const auto list = FetchDeviceText(deviceAddress + "sessions.plist");
    const auto text = list ? list : FetchDeviceText(deviceAddress);
    if (!text || text->empty())
        return std::nullopt;
    return list ? ParseSongList(*text) : ParseSongLinks(*text);
}

// Three exponential pieces that join without a jump: the gain is 0 at position 0, 0.125 at 0.34, 1
// at 0.66 and 8 at the top. Position 0.83 is halfway up the last piece, so its gain is the square
// root of 8, about 2.83. Changing a knee constant moves both pieces that meet there.
float FaderToGain(float position)
{
    if (position <= kFaderKnee)
        return std::pow(1 + kKneeGain, position / kFaderKnee) - 1;
    if (position <= kFaderUnity)
        return std::pow(2 - kKneeGain, (position - kFaderKnee) / (kFaderUnity - kFaderKnee)) - (1 - kKneeGain);
    return std::pow(kTopGain, (position - kFaderUnity) / (1 - kFaderUnity));
}

std::optional<DDeviceSong> DDeviceSong::Parse(const std::string& propertyList)
{
    DescriptionValues values(propertyList);
    // This check also makes the indexing in the loop below valid.
    if (std::ssize(values.All("data")) < kTrackCount)
        return std::nullopt;

    DDeviceSong song;
    // Data values of 1, 0, 1, 0 give tracks 1 and 3. An unreadable value counts as no recording.
    for (int index = 0; index < kTrackCount; ++index)
        if (ParseInt64(values.All("data")[index]) == 1)
            song.tracks.push_back(ReadTrack(values, index));
    song.tempo = values.OfSong("tempo", song.tempo);
    song.timeSigNumerator = values.OfSong("timesignum", song.timeSigNumerator);
    song.timeSigDenominator = values.OfSong("timesigdenom", song.timeSigDenominator);
    return song;
}

// Every riff key starts with a dot and the riff's name, and AddLayer extends that prefix. Tracks
// that Parse left out get no keys at all.
DMessagePtr DDeviceSong::RiffValues(const std::string& riffFile) const
{
    const std::string riff = std::string(".") + kSongLayersRiffName;
    const DMessagePtr values = MakeMessage(kMsgReadState);
    values->SetString("riffdoc.savepath", riffFile);
    values->SetString(riff, riff);
    values->SetString(riff + ".notes", "iOSDevice Song");
    values->SetInt64(riff + ".transport.length", kSongLayersBars);
    values->SetFloat(riff + ".transport.samplerate", kDeviceSampleRate);
    values->SetInt64(riff + ".transport.tempo", tempo);
    values->SetInt64(riff + ".transport.timesignumerator", timeSigNumerator);
    values->SetInt64(riff + ".transport.timesigdenominator", timeSigDenominator);
    for (const DDeviceTrack& track : tracks)
        AddLayer(*values, riff, track);
    return values;
}

} // namespace marrowfen
