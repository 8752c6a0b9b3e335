#include "stress/Session.h"

#include "foundation/StringUtilities.h"
#include "support/TestEnvironment.h"
#include "support/app/StandInServices.h"

#include <cstdio>

namespace marrowfen::test {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds kLongestStall{1};
constexpr char kRiff[] = "riff1";

/// Gives a riff of the song file another title, as a damaged file or another program might.
void Retitle(const std::string& songFile, const std::string& title)
{
    const std::string folder = MakeScratchFolder();
    const std::string entry = Format("riffs/%s/%s.rif", kRiff, kRiff);
    const std::string titleKey = Format("\".%s.title\"", kRiff);
    if (RunCommand("cd " + folder + " && unzip -q " + songFile + " " + entry).status != 0)
        throw std::runtime_error("The song has no riff to retitle");
    std::string values;
    for (const std::string& line : Tokenize(ReadFile(folder + "/" + entry), '\n'))
        if (!line.starts_with(titleKey))
            values += line + "\n";
    WriteFile(folder + "/" + entry, values + titleKey + ":\"" + title + "\"\n");
    if (RunCommand("cd " + folder + " && zip -q " + songFile + " " + entry).status != 0)
        throw std::runtime_error("The song could not be written again");
}

/// The longest that the window took to show a click on a switch, of a few.
Clock::duration LongestAnswer(Studio& studio)
{
    Clock::duration longest{};
    for (const bool on : {true, false, true, false}) {
        const auto clicked = Clock::now();
        studio.Switch("riffrecorder.SingleShotRecord", on);
        longest = std::max(longest, Clock::now() - clicked);
    }
    return longest;
}

/// The first of several faults: the process has gone, or the window answers late.
struct Harm {
    int crashes = 0;
    int stalls = 0;

    void Print() const { std::printf("hostile_crashes %d\nwindow_stalls_over_1s %d\n", crashes, stalls); }
    /// A look that failed: a crash if the program has gone, else a window that did not answer.
    void Count(Studio& studio, const std::runtime_error& error)
    {
        std::fprintf(stderr, "%s\n", error.what());
        ++(studio.Process().IsRunning() ? stalls : crashes);
    }
};

/// Each look starts the program afresh.
void EndLook(Studio& studio)
{
    if (studio.Process().IsRunning())
        studio.Kill();
}

void OpenHostileTitles(Harm& harm)
{
    Studio studio;
    const std::string song = MakeScratchFolder() + "/Titles.fgs";
    studio.Launch();
    studio.RecordLayer(StereoSignal::Noise(10'007, 0.25f, 1));
    studio.AppendToSong(Brick(0, 0));
    studio.SaveAs(song);
    studio.Quit();
    Retitle(song, std::string(1 << 20, 'W'));

    // A window that does not come up at all is stalled too.
    const auto watch = [&](const std::function<void()>& open) {
        try {
            open();
            studio.WaitForLaunch();
            studio.WaitUntilReady();
            harm.stalls += LongestAnswer(studio) > kLongestStall;
        } catch (const std::runtime_error& error) {
            harm.Count(studio, error);
        }
        EndLook(studio);
    };
    watch([&] { studio.Start({song}); });
    // The song is in the work folder, and the next start offers to recover it.
    watch([&] {
        studio.Start();
        studio.AnswerDialog("Fretgrove");
    });
}

/// A publishing server that takes the connection and then says nothing.
void PublishToASilentServer(Harm& harm)
{
    StandInPublisher server;
    server.OnCall("songbeam_msg", [](const DMessagePtr&) -> DMessagePtr { return nullptr; });
    Studio studio;
    studio.Launch();
    studio.RecordLayer(StereoSignal::Noise(10'007, 0.25f, 1));
    studio.AppendToSong(Brick(0, 0));
    try {
        studio.Click("songview.songbeam");
        studio.WaitFor("the call to the server", [&] { return !server.Calls("songbeam_msg").empty(); });
        harm.stalls += LongestAnswer(studio) > kLongestStall;
        // The command again calls the publication off, and the window is as it was.
        studio.Click("songview.songbeam");
        harm.stalls += LongestAnswer(studio) > kLongestStall;
    } catch (const std::runtime_error& error) {
        harm.Count(studio, error);
    }
    EndLook(studio);
}

} // namespace

void OpenHostileInputs(const std::string& kind)
{
    Harm harm;
    if (kind == "titles")
        OpenHostileTitles(harm);
    else if (kind == "server")
        PublishToASilentServer(harm);
    else
        throw std::invalid_argument("No such hostile input: " + kind);
    harm.Print();
}

} // namespace marrowfen::test
