#pragma once

#include "foundation/DException.h"

#include <cstdint>
#include <string>

namespace marrowfen {

class DRiffBay;

/// "120" for 120 BPM and "095" for 95, so that the folders sort by tempo.
std::string TempoText(int64_t tempo);
/// As in "120bpm_Verse3". Always one path component.
std::string ExportNameOf(const DRiffBay& riff);
/// Whether the drummer or the metronome would be heard.
bool HasDrumsToExport(const DRiffBay& riff);

/// A folder into which riffs are exported as WAV files, each in a folder of its own. The effects that the files are
/// heard through go to a folder of the same name among the export presets.
class DWaveExport {
public:
    /// What is thrown for a folder that cannot be made.
    class FolderError : public DException {
    public:
        explicit FolderError(const std::string& folder)
            : DException("Export was unable to create the directory: " + folder + " ")
        {
        }
    };

    /// The folder is the chosen path without an extension. When that has no name, it takes the song file's.
    DWaveExport(const std::string& chosenPath, const std::string& songPath, bool useFloat);

    /// Writes a file for each layer, and the presets. Throws DException.
    void ExportLayers(DRiffBay& riff) const;
    std::string DrumsFileOf(const DRiffBay& riff) const;
    bool UsesFloat() const { return mUseFloat; }

private:
    std::string RiffFolderOf(const DRiffBay& riff) const { return mFolder + ExportNameOf(riff) + "/"; }

    std::string mName;
    std::string mFolder;
    bool mUseFloat;
};

} // namespace marrowfen
