/*
 * Sets up the song and the two takes that a stress round puts at risk, and finds out afterwards
 * what is left of them. The constructor drives the program through its interface and keeps the
 * bytes of the song file and of both takes. Later checks compare a file with those bytes, so they
 * do not rely on the program's own account.
 */
#include "stress/Session.h"

#include "e2e/fixture/SongContents.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"
#include "support/TestEnvironment.h"
#include "support/foundation/WaitUntil.h"

#include <thread>

namespace marrowfen::test {

namespace {

// At this tempo a bar of four beats lasts one second, or 44,100 frames. At 4 bytes a frame that is
// the default size in WholeTakesOnDisk.
constexpr int kTempo = 240;

/// A take that no layer names is as good as lost.
bool IsLayerOf(const std::string& songFile, const std::string& take)
{
    // The status of a pipeline is that of its last command, so 0 means that grep has found the
    // name in some riff file.
    return RunCommand("unzip -p " + songFile + " '*.rif' | grep -qF " + take).status == 0;
}

} // namespace

Takes WholeTakesOnDisk(size_t bytes)
{
    std::vector<std::string> files;
    ListFilesRecursive(Studio::WorkFolder() + "*.psi", files);
    Takes takes;
    for (const std::string& file : files)
        if (GetFileSize(file) == static_cast<int64_t>(bytes))
            takes.insert(ReadFile(file));
    return takes;
}

Session::Session(Studio& studio, const std::string& folder) : song(folder + "/Song.fgs")
{
    studio.Launch();
    studio.EnterNumber("riffrecorder.Tempo", kTempo);
    studio.EnterNumber("riffrecorder.Length", 1);
    studio.RecordLayer(StereoSignal::Noise(10'007, 0.25f, 1));
    studio.AppendToSong(Brick(0, 0));
    studio.SaveAs(song);
    // Read before the second take is recorded, so that this is the song with one take.
    savedBytes = ReadFile(song);

    // This noise differs from the first. Takes is a set of bytes, in which two equal takes would
    // count as one, and the wait below would fail.
    studio.RecordLayer(StereoSignal::Noise(10'007, 0.25f, 2));
    std::this_thread::sleep_for(kGrace);
    if (!WaitUntil([&] { return (takes = WholeTakesOnDisk()).size() == 2; })) {
        studio.User().KeepScreenshot("takes-missing");
        throw std::runtime_error("There are not two whole takes on the disk.\n" +
                                 RunCommand("find " + Studio::WorkFolder() + " -type f -size +0 -ls").output);
    }
}

int Session::CountMissingFrom(const std::string& file) const
{
    return CountMissing(takes, file);
}

// Starts with all takes missing and strikes out those that are found, so a file that fails unzip's
// test lacks them all. Of two takes, one that is in the file but in no layer still counts, which
// gives 1.
int CountMissing(const Takes& takes, const std::string& file)
{
    Takes missing = takes;
    if (RunCommand("unzip -tq " + file + " song.sng riffs/riff1/riff1.rif '*.psi'").status == 0)
        for (const auto& [name, bytes] : TakesOf(file))
            if (IsLayerOf(file, name))
                missing.erase(bytes);
    return static_cast<int>(missing.size());
}

void StartMixDown(Studio& studio, const std::string& path)
{
    studio.ClickForDialog("songview.mix", "Mix Song");
    studio.AnswerDialog("Mix Song");
    studio.WaitForDialog("Save Song");
    // Selects the suggested name, so that the path replaces it; the newline then confirms.
    studio.User().Key("ctrl+a");
    studio.User().Type(path + "\n");
}

bool Session::SongIsUnchanged() const
{
    // ReadFile throws when there is no file, so that case is ruled out first and counts as
    // changed.
    return DPath::IsFile(song) && ReadFile(song) == savedBytes;
}

} // namespace marrowfen::test
