// Writes the song that every new song starts as, and the riff that a song's first riff is made from.
//
//     templates RIFF_VALUES SCRATCH_FOLDER SONG_FILE RIFF_FILE
//
// RIFF_VALUES is meta text with keys under ".riff": whatever a new riff should have other than its defaults.

#include "app/DWorkFolder.h"
#include "foundation/DException.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"
#include "foundation/files/ZipFiles.h"

#include <cstdio>
#include <filesystem>

using namespace marrowfen;

namespace {

constexpr char kValuesPrefix[] = ".riff";

/// The paths are relative to the scratch folder, since a riff file notes where it was written.
std::string WriteRiff(const std::string& valuesFile, const std::string& folder, const std::string& name)
{
    const DMessagePtr values = ReadMessageFile(valuesFile);
    if (values->Has(kKeyBadMetaData))
        throw DException("Cannot read " + valuesFile);
    const std::string file = folder + name + kRiffMessageExtension;
    DPath::CreateFolder(folder);
    WriteRiffValues(file, values, kValuesPrefix);
    return file;
}

bool WriteSongTemplate(const std::string& valuesFile, const std::string& destination)
{
    const DWorkFolder song("song/");
    song.Empty();
    WriteRiff(valuesFile, song.RiffFolder("riff1"), "riff1");
    WriteSongValues(song.SongFile(), MakeMessage(kMsgReadState, {{".app.currentsongname", "Untitled"}}));
    return song.Pack(destination);
}

bool WriteRiffTemplate(const std::string& valuesFile, const std::string& destination)
{
    const std::string file = WriteRiff(valuesFile, "riff/", BaseNameOf(destination));
    return ZipFileList({file}, FolderOf(file), destination);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: templates RIFF_VALUES SCRATCH_FOLDER SONG_FILE RIFF_FILE\n");
        return 2;
    }
    try {
        const std::string values = std::filesystem::absolute(argv[1]);
        const std::string song = std::filesystem::absolute(argv[3]);
        const std::string riff = std::filesystem::absolute(argv[4]);
        for (const std::string& folder : {std::string(argv[2]), FolderOf(song), FolderOf(riff)})
            std::filesystem::create_directories(folder);
        std::filesystem::current_path(argv[2]);

        if (!WriteSongTemplate(values, song) || !WriteRiffTemplate(values, riff))
            throw DException("Cannot write the templates");
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "templates: %s\n", error.what());
        return 1;
    }
}
