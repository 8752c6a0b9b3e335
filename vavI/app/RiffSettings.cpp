/*
 * Collects a riff's saved values in a message and adjusts them for the riff that takes them over.
 * The riff's nodes write the values themselves, either a fixed set of backing nodes or the whole
 * riff. ReplaceUnusableBacking edits such a message in place, depending on whether the drum
 * session's file can be found. Values are looked up by the riff's path plus a suffix, so the path
 * passed in has to be the one that the message's keys begin with.
 */
#include "app/RiffSettings.h"

#include "foundation/StringUtilities.h"
#include "foundation/files/ContentFiles.h"
#include "riffs/DRiffBay.h"
#include "riffs/song/SongMessages.h"
#include "screens/ScreensMessages.h"

namespace marrowfen {

namespace {

constexpr char kSuffixSession[] = ".drumbay.Drummer";
constexpr char kSuffixSessionId[] = ".drumbay.DrummerID";
constexpr char kSuffixPart[] = ".drumbay.Part";
constexpr char kSuffixDrummerPower[] = ".drumbay.drummer.power";
constexpr char kSuffixColumn[] = ".listcolumn";
constexpr char kSuffixRow[] = ".listrow";
constexpr char kSuffixColumnRow[] = ".listcolumnrow";

constexpr const char* kBackingNodes[] = {"transport", "metronome", "metronomefx", "drumbay", "drumbayfx",
                                         "fourrex",   "fourrexfx", "rewire",      "rewirefx"};

// The part is compared in lower case, so "None" counts as none too. A missing session is as
// unusable as one whose file is not found.
bool HasUsableDrums(const DMessage& settings, const std::string& riffPath)
{
    // "html>" is what remains of a server's error page that was taken for a list of parts.
    const std::string part = ToLower(settings.StringOr(riffPath + kSuffixPart));
    if (part == "none" || part == "html>")
        return false;
    const auto session = settings.FindString(riffPath + kSuffixSession);
    std::string file;
    return session && FindDrumSessionFile(*session, file);
}

void RemoveDrums(DMessage& settings, const std::string& riffPath)
{
    for (const char* suffix : {kSuffixSession, kSuffixSessionId, kSuffixPart, kSuffixDrummerPower})
        settings.RemoveItem(riffPath + suffix);
}

void SwitchOffLoopsAndReWire(DMessage& settings, const std::string& riffPath)
{
    settings.SetString(riffPath + ".rewire.power", kSwitchOff);
    settings.SetString(riffPath + ".fourrex.power", kSwitchOff);
    for (const char slot : {'0', '1', '2', '3'})
        settings.SetString(riffPath + ".fourrex.path" + slot, "none");
}

} // namespace

std::optional<ListPlace> RequestedPlace(const DMessage& command)
{
    const auto column = command.FindInt64(kKeyListColumn);
    const auto row = command.FindInt64(kKeyListRow);
    // A column without a row, or a row without a column, counts as no place.
    if (!column || !row)
        return std::nullopt;
    return ListPlace{*column, *row};
}

bool HasSongLayersMark(const DMessage& settings)
{
    return settings.PeekString(kSongLayersRiffName) || settings.PeekString(DRiffBay::kSongLayersMark);
}

DMessagePtr BackingSettingsOf(DRiffBay& riff)
{
    const DMessagePtr settings = MakeMessage(kMsgReadMeta);
    for (const char* name : kBackingNodes)
        if (DNode* node = riff.FindChild(name))
            node->WriteMeta(settings);
    return settings;
}

DMessagePtr DuplicateSettingsOf(DRiffBay& riff, const std::string& title, std::optional<ListPlace> place)
{
    const DMessagePtr settings = MakeMessage(kMsgReadMeta);
    riff.WriteMeta(settings);
    const std::string path = riff.Path();
    settings->SetString(path + kSuffixRiffTitle, title);
    // The riff has just written its own values, and the copy must not claim the source's place in
    // the list. Where a place is given, the column and the row are set again below, but the
    // combined value stays out.
    for (const char* suffix : {kSuffixColumn, kSuffixRow, kSuffixColumnRow})
        settings->RemoveItem(path + suffix);
    if (place) {
        settings->SetInt64(path + kSuffixColumn, place->column);
        settings->SetInt64(path + kSuffixRow, place->row);
    }
    return settings;
}

void ReplaceUnusableBacking(DMessage& settings, const std::string& riffPath, bool sharedSong)
{
    // The song layers' riff gets no drummer at all, not even the demo one.
    if (riffPath.ends_with(kSongLayersRiffName))
        return RemoveDrums(settings, riffPath);
    // Usable drums end it here, so in a shared song too the loops and ReWire then stay as they
    // are.
    if (HasUsableDrums(settings, riffPath))
        return;

    // Clears the session's ID as well. Nothing below sets a new one, so the old ID would otherwise
    // stand beside the demo session.
    RemoveDrums(settings, riffPath);
    settings.SetString(riffPath + kSuffixSession, "Demo");
    settings.SetString(riffPath + kSuffixPart, "Clatterhop-Cheap");
    settings.SetString(riffPath + kSuffixDrummerPower, kSwitchOff);
    if (sharedSong)
        SwitchOffLoopsAndReWire(settings, riffPath);
}

} // namespace marrowfen
