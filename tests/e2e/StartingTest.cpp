#include "e2e/fixture/SongContents.h"
#include "e2e/fixture/Studio.h"
#include "foundation/AudioThreadRules.h"
#include "support/TestEnvironment.h"
#include "support/network/StandInServer.h"
#include "support/network/StandInWebServer.h"

#include <gmock/gmock.h>

#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <fstream>

namespace marrowfen::test {
namespace {

/// A figure in kB from the process's status, such as "VmLck".
double StatusKilobytes(const Program& program, const std::string& field)
{
    std::ifstream status("/proc/" + std::to_string(program.Id()) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field + ":"))
            return std::stod(line.substr(field.size() + 1));
    throw std::runtime_error("No " + field + " in the process's status");
}

/// What the program inherits from this process: a limit that lets it lock everything, or the right to lock past one.
bool MayLockEverything()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_MEMLOCK, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY)
        return true;
    // Locking one page more than the limit allows tells whether this process may lock past it.
    const size_t bytes = limit.rlim_cur + 4096;
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    const bool locked = pages != MAP_FAILED && mlock2(pages, bytes, MLOCK_ONFAULT) == 0;
    if (pages != MAP_FAILED)
        munmap(pages, bytes);
    return locked;
}

// Where it may, the program locks all that it maps, each page as it is first touched, so that what it holds in memory
// stays what it has touched; where it may not, it runs unlocked and says why.
TEST(Starting, LocksItsMemoryPageByPageWhereTheSystemAllows)
{
#ifdef FRETGROVE_SANITIZER_OWNS_THE_HEAP
    GTEST_SKIP() << "a sanitizer answers the program's locks itself and locks nothing";
#endif
    Studio studio(AudioSystem::Missing);
    studio.Launch();
    const Program& program = studio.Process();
    const double mapped = StatusKilobytes(program, "VmSize");
    if (MayLockEverything()) {
        EXPECT_EQ(program.CountInLog("MEMORY LOCKED"), 1);
        EXPECT_GT(StatusKilobytes(program, "VmLck"), 0.9 * mapped);
        EXPECT_LT(StatusKilobytes(program, "VmRSS"), 0.5 * mapped);
    } else {
        EXPECT_EQ(program.CountInLog("MEMORY NOT LOCKED: "), 1);
    }
    studio.Quit();
}

TEST(Starting, WithoutAnAudioDeviceASongCanStillBeMadeAndMixed)
{
    Studio studio(AudioSystem::Missing);
    studio.Launch();
    EXPECT_EQ(studio.Process().CountInLog("USING SILENT DRIVER"), 1);
    studio.EnterNumber("riffrecorder.Length", 1);

    studio.Switch("riffrecorder.Play", true);
    const DRect ruler = FindControl("riffrecorder.TimeLine").bounds;
    const Picture before = studio.Look(ruler);
    studio.WaitFor("the playhead to move", [&] { return studio.Look(ruler) != before; });
    studio.Switch("riffrecorder.Stop", true);

    studio.AppendToSong(Brick(0, 0));
    const std::string folder = MakeScratchFolder();
    studio.MixDown(folder + "/Drums.wav");
    EXPECT_GT(Decode(folder + "/Drums.wav").Peak(), 0.05f);

    // The close box asks about the changes, and ends the program once they are saved.
    studio.User().CloseActiveWindow();
    studio.AnswerDialog("Save Changes?");
    studio.ChooseFile("Save Song", folder + "/Drums.fgs");
    studio.WaitForExit();
    EXPECT_EQ(RiffValue(folder + "/Drums.fgs", "riff1", "transport.length"), "1");
}

TEST(Starting, AWebServiceThatTricklesItsNoticeLetsGoOfTheWindow)
{
    Studio studio;
    StandInWebServer web;
    web.Trickle("/appservice/fretgrove/launch/");
    WriteServiceSettings({{"hostname", web.Host()}});
    studio.Launch();
    studio.WaitFor("the launch notice to be asked for", [&] {
        const std::vector<std::string> requests = web.Requests();
        return std::any_of(requests.begin(), requests.end(), [](const std::string& request) {
            return request.starts_with("/appservice/fretgrove/launch/");
        });
    });

    // The window is busy for the notice, and takes the click once the request has met its deadline.
    studio.Switch("riffrecorder.Play", true);
    studio.Switch("riffrecorder.Stop", true);
    studio.Quit();
}

TEST(Starting, ASecondInstanceLeavesTheFirstOnesWorkAloneAndHandsItItsSong)
{
    Studio studio;
    studio.Launch();
    studio.EnterNumber("riffrecorder.Length", 1);
    studio.RecordLayer(StereoSignal::Noise(10'007));

    Program second;
    studio.AnswerDialog("Fretgrove");
    EXPECT_EQ(second.Wait(), EXIT_FAILURE);
    EXPECT_THAT(second.Output(), testing::HasSubstr("already running"));

    const std::string folder = MakeScratchFolder();
    studio.WaitUntilReady();
    studio.SaveAs(folder + "/First.fgs");
    EXPECT_EQ(TakesOf(folder + "/First.fgs").size(), 1u);

    WriteFile(folder + "/Handed.fgs", ReadFile(BuildFolder() + "/Resources/default.fgs"));
    EXPECT_EQ(Program({folder + "/Handed.fgs"}).Wait(), EXIT_SUCCESS);
    studio.WaitForLog("SONG LOADED", 2);
    studio.WaitForSongTitle("Handed");
    studio.Quit();
}

} // namespace
} // namespace marrowfen::test
