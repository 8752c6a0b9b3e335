/*
 * Works out where a riff's WAV files go and has the riff's recorder write its layers there. The
 * constructor settles one name, which serves both for the export folder and for the folder among
 * the export presets. Inside the export folder a riff gets a folder named after its tempo and
 * title. ExportLayers makes these folders before it writes, while DrumsFileOf only builds a path.
 */
#include "app/DWaveExport.h"

#include "backing/drums/DDrummerBay.h"
#include "backing/drums/DMetronome.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "foundation/files/PathNames.h"
#include "riffs/DRiffBay.h"
#include "riffs/layers/DRiffLayerBay.h"
#include "riffs/recorder/DRiffRecorderBay.h"

namespace marrowfen {

namespace {

constexpr int64_t kLowestThreeDigitTempo = 100'000;

std::string NameOfExport(const std::string& chosenPath, const std::string& songPath)
{
    const std::string chosen = BaseNameOf(chosenPath);
    return ToPathComponent(chosen.empty() ? BaseNameOf(songPath) : chosen);
}

void MakeFolder(const std::string& folder)
{
    if (!DPath::CreateFolder(folder))
        throw DWaveExport::FolderError(folder);
}

} // namespace

// Tempos are in thousandths of a BPM: 95000 becomes "95" and then "095", and 120000 becomes "120".
std::string TempoText(int64_t tempo)
{
    return (tempo < kLowestThreeDigitTempo ? "0" : "") + ReplaceAll(Int64ToString(tempo), "000", "");
}

std::string ExportNameOf(const DRiffBay& riff)
{
    std::string name = riff.GetTitle();
    // The title "Verse" on "riff3" gives "Verse3", so that riffs with the same title still get
    // names of their own.
    if (!riff.IsSongLayersRiff() && name != riff.Name())
        name += ReplaceAll(riff.Name(), "riff", "");
    return ToPathComponent(TempoText(riff.GetTransport()->GetTempo()) + "bpm_" + name);
}

bool HasDrumsToExport(const DRiffBay& riff)
{
    const DDrummerBay* drums = riff.GetDrummerBay();
    // A part must be set even when only the metronome is on.
    return drums && !drums->PartNode().GetValue().empty() &&
           (drums->GetDrummer()->IsPowerOn() || riff.GetMetronome()->IsPowerOn());
}

// mName must stay declared before mFolder, which is built from it.
DWaveExport::DWaveExport(const std::string& chosenPath, const std::string& songPath, bool useFloat)
    : mName(NameOfExport(chosenPath, songPath)), mFolder(FolderOf(chosenPath) + mName + "/"), mUseFloat(useFloat)
{
}

void DWaveExport::ExportLayers(DRiffBay& riff) const
{
    const std::string folder = RiffFolderOf(riff);
    // The outer folder comes first, as the riff's folder lies inside it.
    for (const std::string& needed : {mFolder, folder, GetExportPresetsFolder() + mName + "/"})
        MakeFolder(needed);
    riff.GetRecorder()->ExportLayers(folder, mName, mUseFloat);
    riff.GetEffectLayer()->SaveEffectPreset(GetFolderName(folder), mName);
}

std::string DWaveExport::DrumsFileOf(const DRiffBay& riff) const
{
    return RiffFolderOf(riff) + "drums_" + ExportNameOf(riff) + ".wav";
}

} // namespace marrowfen
