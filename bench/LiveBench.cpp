// What a musician hears, measured on the real program through JACK as a desktop runs it: a server paced by its clock,
// so that a late block is an xrun. A client downstream of the program counts them.
//
// The longest block is the program's own callback, which it times into a file that we map. The downstream client's
// turn cannot tell it: a callback that overruns the period lets the server start the next cycle, so the client's
// wake against the start of its cycle never shows more than about one period, and JACK gives no time of one client
// through its public interface.
//
// The machine's own noise is shown twice: by the meter alone, and by a stand-in of the program's shape that only does
// arithmetic, as much of it each cycle as the program did in the loop at 64 frames and in the song at 128. The
// stand-in's longest cycle at 128 frames stands beside the program's longest block. The latest wake of a lone thread at
// the audio threads' priority, over the period at 64 frames, says how late the machine may start any client's turn.
// Beside each count of xruns stands the time that the machine's host stole from its cores meanwhile, the same 20 s:
// on a virtual machine, a client whose core the host kept from it begins late or stops, however little it does.
//
// Then the heavy song at 128 frames against a client that burns on one thread the processor time that the song's work
// takes a cycle on one thread, in three rounds that take turns with the meter alone. The largest over the rounds of the
// song's xruns less that client's says whether the crew makes the program more exposed than its work needs. The work is
// measured on a program held to too few cores for a crew: what the audio thread and crew spend together counts their
// waits for each other, and bays that run on cores whose caches hold another's, which a client of one thread would not
// spend.
//
//   live_bench                   at the preferences a new user has
//   live_bench --matched-blocks  with the buffer size preference set to the server's period

#include "Bench.h"

#include "e2e/fixture/GeneratedSong.h"
#include "e2e/fixture/SkinMap.h"
#include "e2e/fixture/Studio.h"
#include "engine/DBlockCrew.h"
#include "engine/DCallbackTimes.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPreferences.h"
#include "support/PrivateHome.h"
#include "support/TestEnvironment.h"
#include "support/foundation/WaitUntil.h"

#include <jack/jack.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <pthread.h>
#include <sched.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <xmmintrin.h>

using namespace marrowfen;
using namespace marrowfen::test;

namespace {

/// Each riff is the model's one bar, and the song goes round them twice: longer than a run.
constexpr int kRiffs = 8;
constexpr int kLayers = 24;
/// The test servers' rate.
constexpr double kSampleRate = 44100;
constexpr std::chrono::seconds kRunTime{20};
/// For the window and the engine to come to rest after a start.
constexpr std::chrono::seconds kSettleTime{2};
constexpr char kLoaded[] = "SONG LOADED";

void Shell(const std::string& command)
{
    if (const CommandResult result = RunCommand(command); result.status != 0)
        throw std::runtime_error(command + ": " + result.output);
}

/// A client that follows the program's outputs. Any thread may read it while it runs.
class CycleMeter {
public:
    explicit CycleMeter(const std::string& sourcePattern)
    {
        mClient = jack_client_open("cyclemeter", JackNoStartServer, nullptr);
        if (!mClient)
            throw std::runtime_error("The cycle meter cannot reach the JACK server.");
        for (int channel = 1; channel <= 2; ++channel)
            mPorts.push_back(jack_port_register(mClient, Format("in_%d", channel).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                                JackPortIsInput, 0));
        jack_set_process_callback(mClient, Process, nullptr);
        jack_set_xrun_callback(mClient, CountXrun, this);
        if (jack_activate(mClient) != 0)
            throw std::runtime_error("The cycle meter cannot start.");
        if (!sourcePattern.empty())
            Follow(sourcePattern);
    }
    CycleMeter(const CycleMeter&) = delete;
    CycleMeter& operator=(const CycleMeter&) = delete;
    ~CycleMeter() { jack_client_close(mClient); }

    void Reset() { mXruns = 0; }
    int Xruns() const { return mXruns; }

private:
    void Follow(const std::string& sourcePattern)
    {
        const char** sources =
            jack_get_ports(mClient, sourcePattern.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
        if (!sources)
            throw std::runtime_error("The program has no outputs named " + sourcePattern);
        for (size_t index = 0; sources[index] && index < mPorts.size(); ++index)
            jack_connect(mClient, sources[index], jack_port_name(mPorts[index]));
        jack_free(sources);
    }

    /// A client in the graph, like any that the program feeds, that does nothing itself.
    static int Process(jack_nframes_t, void*) { return 0; }

    static int CountXrun(void* self)
    {
        ++static_cast<CycleMeter*>(self)->mXruns;
        return 0;
    }

    jack_client_t* mClient = nullptr;
    std::vector<jack_port_t*> mPorts;
    std::atomic<int> mXruns = 0;
};

/// A client of the program's shape that does nothing but arithmetic. Each cycle its thread wakes a crew as large as the
/// program's, and each of them spends the time on its core that the program spent a cycle on all its threads, shared
/// among as many. The probe feeds it and the meter follows it, as they do the program. How often the machine makes it
/// late is how often the machine makes that load late, whatever the load does.
class StandIn {
public:
    StandIn(std::chrono::nanoseconds work, uint32_t crewSize) : mWork(work.count())
    {
        mClient = jack_client_open("standin", JackNoStartServer, nullptr);
        if (!mClient)
            throw std::runtime_error("The stand-in cannot reach the JACK server.");
        for (int channel = 1; channel <= 2; ++channel) {
            (void)jack_port_register(mClient, Format("in_%d", channel).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                     JackPortIsInput, 0);
            mOutputs.push_back(jack_port_register(mClient, Format("out_%d", channel).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                                  JackPortIsOutput, 0));
        }
        for (uint32_t member = 0; member < crewSize; ++member)
            mCrew.emplace_back([this] { Serve(); });
        jack_set_process_callback(mClient, Cycle, this);
        if (jack_activate(mClient) != 0)
            throw std::runtime_error("The stand-in cannot start.");
        FollowTheCallbacksPriority();
        for (int channel = 1; channel <= 2; ++channel) {
            jack_connect(mClient, Format("probe:capture_%d", channel).c_str(),
                         Format("standin:in_%d", channel).c_str());
            jack_connect(mClient, Format("standin:out_%d", channel).c_str(),
                         Format("probe:playback_%d", channel).c_str());
        }
    }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;
    ~StandIn()
    {
        jack_client_close(mClient);
        mStopping = true;
        mDealt.fetch_add(1);
        mDealt.notify_all();
        for (std::thread& member : mCrew)
            member.join();
    }

    /// The longest of its cycles since the last reset, in nanoseconds. Any thread.
    int64_t LongestCycle() const { return mLongestCycle; }
    void ResetLongestCycle() { mLongestCycle = 0; }

private:
    static int Cycle(jack_nframes_t frames, void* self)
    {
        static_cast<StandIn*>(self)->RunCycle(frames);
        return 0;
    }

    void RunCycle(jack_nframes_t frames)
    {
        const int64_t start = DCallbackTimes::Now();
        mDone = 0;
        mDealt.fetch_add(1, std::memory_order_release);
        mDealt.notify_all();
        Work();
        for (uint32_t turns = 1; mDone.load(std::memory_order_acquire) < mCrew.size(); ++turns) {
            if (turns % 64 == 0)
                sched_yield();
            else
                _mm_pause();
        }
        for (jack_port_t* output : mOutputs)
            std::fill_n(static_cast<float*>(jack_port_get_buffer(output, frames)), frames, 0.0f);
        mLongestCycle = std::max(mLongestCycle.load(std::memory_order_relaxed), DCallbackTimes::Now() - start);
    }

    void Serve()
    {
        for (uint32_t seen = 0; !mStopping;) {
            mDealt.wait(seen, std::memory_order_acquire);
            seen = mDealt.load(std::memory_order_acquire);
            if (mStopping)
                return;
            Work();
            mDone.fetch_add(1, std::memory_order_release);
        }
    }

    /// Time on this thread's core, so that a core taken away lengthens it, as it would real work.
    void Work() const
    {
        const int64_t end = ThreadTime() + mWork;
        float sum = 1.0f;
        while (ThreadTime() < end)
            for (int step = 0; step < 1000; ++step) {
                sum = sum * 0.9999f + 0.0001f;
                asm volatile("" : "+x"(sum));
            }
    }

    static int64_t ThreadTime()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
    }

    void FollowTheCallbacksPriority()
    {
        int policy = 0;
        sched_param parameters{};
        if (pthread_getschedparam(jack_client_thread_id(mClient), &policy, &parameters) != 0)
            return;
        for (std::thread& member : mCrew)
            pthread_setschedparam(member.native_handle(), policy, &parameters);
    }

    const int64_t mWork;
    jack_client_t* mClient = nullptr;
    std::vector<jack_port_t*> mOutputs;
    std::vector<std::thread> mCrew;
    std::atomic<uint32_t> mDealt = 0;
    std::atomic<uint32_t> mDone = 0;
    std::atomic<bool> mStopping = false;
    std::atomic<int64_t> mLongestCycle = 0;
};

void UseBufferSize(int frames)
{
    DPreferences::Create();
    DPreferences::Instance()->SetUserSettings(
        MakeMessage(kMsgReadState, {{"DeviceName", std::string(JackProbe::kDeviceName)}, {"BufferSize", frames}}));
    DPreferences::Destroy();
}

/// A second drum session, so that the window has one to change to.
void InstallSecondDrumSession(const std::string& builtDemo)
{
    Shell(Format("cp '%s' '%sSecond.mrd'", builtDemo, GetDrumSessionFolder()));
}

/// The time that the machine's host has kept its cores from running while they had work, summed over all of them:
/// none on a machine of its own. A thread that the host wakes late or takes off its core counts here.
std::chrono::milliseconds StolenTime()
{
    const std::vector<std::string> fields = Tokenize(Tokenize(ReadFile("/proc/stat"), '\n').at(0), ' ');
    constexpr size_t kSteal = 8;
    const double ticks = fields.size() > kSteal ? std::stod(fields[kSteal]) : 0;
    return std::chrono::milliseconds(static_cast<int64_t>(ticks * 1000 / static_cast<double>(sysconf(_SC_CLK_TCK))));
}

struct RunXruns {
    int xruns = 0;
    std::chrono::milliseconds stolen{};
};

/// The xruns of a run, and the time that the machine's host stole meanwhile.
RunXruns XrunsIn(CycleMeter& meter, const std::function<void()>& meanwhile = {})
{
    meter.Reset();
    const std::chrono::milliseconds stolenBefore = StolenTime();
    const auto end = std::chrono::steady_clock::now() + kRunTime;
    while (std::chrono::steady_clock::now() < end) {
        if (meanwhile)
            meanwhile();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {meter.Xruns(), StolenTime() - stolenBefore};
}

void Report(const std::string& run, const RunXruns& result)
{
    bench::Report("live_xruns_" + run, result.xruns);
    bench::Report("live_stolen_ms_" + run, static_cast<double>(result.stolen.count()));
}

void ReportXrunsIn(const std::string& run, CycleMeter& meter, const std::function<void()>& meanwhile = {})
{
    Report(run, XrunsIn(meter, meanwhile));
}

/// What a musician does with the window while the song plays: the riffs, the effects, the drums, the layers.
class BusyHands {
public:
    explicit BusyHands(Studio& studio) : mStudio(studio) {}

    void operator()()
    {
        switch (mStep++ % 4) {
        case 0:
            mStudio.Click(Brick(0, mStep % 6).Center());
            break;
        case 1:
            mStudio.Switch("riffrecorder.RiffEffectsSelect", true);
            mStudio.Click(FindControl("riffrecorder.LayerView").bounds.Origin() + DPoint{12, 12});
            mStudio.WaitUntilReady();
            mStudio.Switch("riffrecorder.LayerSelect", true);
            break;
        case 2:
            mStudio.Switch("riffrecorder.BackupsSelect", true);
            mStudio.ChooseFromMenu(FindControl("drummerpanel.Session").bounds.Center(), mStep % 8 < 4 ? 0 : 1);
            SwitchOnAsSoonAsTheWindowTakesIt("riffrecorder.LayerSelect");
            break;
        default:
            mStudio.User().Wheel(mStudio.OnScreen(FindControl("riffrecorder.LayerView").bounds.Center()),
                                 mStep % 8 < 4 ? 3 : -3);
            break;
        }
        mStudio.WaitUntilReady();
    }

    int Actions() const { return mStep; }

private:
    /// The window takes no clicks while the drum part of a new session loads, and a musician clicks again.
    void SwitchOnAsSoonAsTheWindowTakesIt(const std::string& path)
    {
        const Control button = FindControl(path);
        for (int click = 0; mStudio.ShownFrame(button) != kFrameOn; ++click) {
            if (click == kMostClicks)
                throw std::runtime_error(path + " did not switch on.");
            mStudio.Click(button);
            (void)WaitUntil([&] { return mStudio.ShownFrame(button) == kFrameOn; }, kClickAgainMilliseconds);
        }
    }

    static constexpr int kMostClicks = 50;
    static constexpr int64_t kClickAgainMilliseconds = 200;

    Studio& mStudio;
    int mStep = 0;
};

/// The processor time that a process has taken so far, on all its threads.
std::chrono::nanoseconds ProcessorTime(pid_t process)
{
    const std::string stat = ReadFile(Format("/proc/%d/stat", process));
    // The fields after the command's name, which may hold spaces, from the state on.
    const std::vector<std::string> fields = Tokenize(stat.substr(stat.rfind(')') + 2), ' ');
    constexpr size_t kUserTime = 11, kSystemTime = 12;
    const double ticks = std::stod(fields.at(kUserTime)) + std::stod(fields.at(kSystemTime));
    return std::chrono::nanoseconds(static_cast<int64_t>(ticks * 1e9 / static_cast<double>(sysconf(_SC_CLK_TCK))));
}

/// The processor time that the threads of a process at a real-time priority have taken so far: the audio thread and its
/// crew, without the window's.
std::chrono::nanoseconds RealTimeProcessorTime(pid_t process)
{
    constexpr size_t kUserTime = 11, kSystemTime = 12, kPriority = 15;
    double ticks = 0;
    for (const auto& task : std::filesystem::directory_iterator(Format("/proc/%d/task", process))) {
        std::error_code gone;
        const std::string path = (task.path() / "stat").string();
        const std::string stat = std::filesystem::exists(path, gone) ? ReadFile(path) : std::string();
        if (stat.empty())
            continue;
        const std::vector<std::string> fields = Tokenize(stat.substr(stat.rfind(')') + 2), ' ');
        if (std::stoi(fields.at(kPriority)) < 0)
            ticks += std::stod(fields.at(kUserTime)) + std::stod(fields.at(kSystemTime));
    }
    return std::chrono::nanoseconds(static_cast<int64_t>(ticks * 1e9 / static_cast<double>(sysconf(_SC_CLK_TCK))));
}

/// Runs `launch` on this thread held to its first three cores, so that the program that it starts, which takes the
/// thread's cores, makes no block helpers.
void WithTooFewCoresForACrew(const std::function<void()>& launch)
{
    constexpr int kCores = 3;
    cpu_set_t all;
    CPU_ZERO(&all);
    if (sched_getaffinity(0, sizeof all, &all) != 0 || CPU_COUNT(&all) < kCores)
        throw std::runtime_error("The machine has too few cores to tell the crew's cost.");
    cpu_set_t few;
    CPU_ZERO(&few);
    for (int core = 0; CPU_COUNT(&few) < kCores; ++core)
        if (CPU_ISSET(core, &all))
            CPU_SET(core, &few);
    if (sched_setaffinity(0, sizeof few, &few) != 0)
        throw std::runtime_error("The bench cannot hold itself to a few cores.");
    try {
        launch();
    } catch (...) {
        sched_setaffinity(0, sizeof all, &all);
        throw;
    }
    sched_setaffinity(0, sizeof all, &all);
}

enum class Crew { AsTheMachineHas, None };

struct Session {
    Session(int period, bool matchedBlocks, const std::string& song, Crew crew = Crew::AsTheMachineHas)
        : studio(period, JackPacing::Clock), periodNanoseconds(period * 1e9 / kSampleRate)
    {
        if (matchedBlocks)
            UseBufferSize(period);
        const std::string timesPath = MakeScratchFolder() + "/callbacks";
        setenv(DCallbackTimes::kVariable, timesPath.c_str(), 1);
        if (crew == Crew::None)
            WithTooFewCoresForACrew([&] { studio.Launch({song}); });
        else
            studio.Launch({song});
        unsetenv(DCallbackTimes::kVariable);
        studio.WaitForLog(kLoaded);
        studio.WaitUntilReady();
        meter.emplace("^Fretgrove:");
        callbacks.emplace(timesPath, false);
    }

    /// Runs `run`, and gives the processor time that the program took meanwhile, a cycle, shared among its audio thread
    /// and its crew.
    std::chrono::nanoseconds WorkPerThreadAndCycle(const std::function<void()>& run)
    {
        const uint64_t start = callbacks->Count();
        const std::chrono::nanoseconds before = ProcessorTime(studio.Process().Id());
        const std::chrono::nanoseconds realTimeBefore = RealTimeProcessorTime(studio.Process().Id());
        run();
        const std::chrono::nanoseconds spent = ProcessorTime(studio.Process().Id()) - before;
        const uint64_t cycles = std::max<uint64_t>(callbacks->Count() - start, 1);
        audioWorkPerCycle = (RealTimeProcessorTime(studio.Process().Id()) - realTimeBefore) / cycles;
        return spent / (cycles * (DBlockCrew::HelpersForThisMachine() + 1));
    }

    /// The longest of the program's callbacks while it ran, over the period.
    double LongestCallbackOverPeriod(const std::function<void()>& run)
    {
        const uint64_t start = callbacks->Count();
        run();
        return static_cast<double>(callbacks->LongestSince(start)) / periodNanoseconds;
    }

    void StartLoop()
    {
        studio.Click("riffrecorder.Play");
        std::this_thread::sleep_for(kSettleTime);
    }
    void StartSong()
    {
        studio.Switch("riffrecorder.Stop", true);
        studio.Click("songview.play");
        std::this_thread::sleep_for(kSettleTime);
    }

    /// Properly, or the next launch would offer to bring the song back.
    void Quit()
    {
        studio.Switch("riffrecorder.Stop", true);
        meter.reset();
        studio.Quit();
    }

    Studio studio;
    const double periodNanoseconds;
    /// What the audio thread and its crew took a cycle in the last WorkPerThreadAndCycle.
    std::chrono::nanoseconds audioWorkPerCycle{};
    std::optional<CycleMeter> meter;
    std::optional<DCallbackTimes> callbacks;
};

/// How late the machine wakes a thread of the audio threads' kind that has nothing else to wait for: it sleeps to the
/// start of each period of a run, at a real-time priority, with no server. The latest of its wakes, over the period,
/// says how late any client of a server at that period may begin, whatever it does. Null where the machine gives no
/// real-time priority.
std::optional<double> LatestWakeOverPeriod(int period)
{
    std::optional<double> latest;
    std::thread sleeper([&] {
        sched_param parameters{.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10};
        if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameters) != 0)
            return;
        const auto length = std::chrono::nanoseconds(static_cast<int64_t>(period * 1e9 / kSampleRate));
        const auto end = std::chrono::steady_clock::now() + kRunTime;
        latest = 0;
        for (auto wake = std::chrono::steady_clock::now() + length; wake < end; wake += length) {
            std::this_thread::sleep_until(wake);
            latest =
                std::max(*latest, (std::chrono::steady_clock::now() - wake) / std::chrono::duration<double>(length));
        }
    });
    sleeper.join();
    return latest;
}

/// The processor time that the heavy song's work takes a cycle at 128 frames on one thread, without a crew. The song
/// cannot keep up so, which changes nothing of what a cycle's work costs.
std::chrono::nanoseconds SongWorkOnOneThread(bool matchedBlocks, const std::string& song)
{
    Session session(128, matchedBlocks, song, Crew::None);
    session.StartLoop();
    session.StartSong();
    (void)session.WorkPerThreadAndCycle([&] { (void)XrunsIn(*session.meter); });
    session.Quit();
    return session.audioWorkPerCycle;
}

/// Whether the program misses more cycles than its work alone would on this machine as it is now. Three rounds, each of
/// the meter alone, of a client that burns on one thread what the song's work takes a cycle there, and of the heavy
/// song, one after another, so that the machine's moods fall on all three alike.
void CompareTheSongWithAOneThreadStandIn(bool matchedBlocks, const std::string& song,
                                         std::chrono::nanoseconds workPerCycle)
{
    constexpr int kRounds = 3;
    constexpr int kPeriod = 128;
    bench::Report("live_song_128_work_us_a_cycle", static_cast<double>(workPerCycle.count()) / 1000);
    int mostOver = std::numeric_limits<int>::min();
    for (int round = 1; round <= kRounds; ++round) {
        {
            Studio machine(kPeriod, JackPacing::Clock);
            CycleMeter meter("");
            Report(Format("round_%d_machine_%d", round, kPeriod), XrunsIn(meter));
        }
        RunXruns standIn;
        {
            Studio machine(kPeriod, JackPacing::Clock);
            StandIn oneThread(workPerCycle, 0);
            CycleMeter meter("^standin:");
            standIn = XrunsIn(meter);
            Report(Format("round_%d_one_thread_%d", round, kPeriod), standIn);
        }
        Session session(kPeriod, matchedBlocks, song);
        session.StartLoop();
        session.StartSong();
        const RunXruns played = XrunsIn(*session.meter);
        Report(Format("round_%d_song_%d", round, kPeriod), played);
        session.Quit();
        mostOver = std::max(mostOver, played.xruns - standIn.xruns);
    }
    bench::Report("live_song_128_xruns_over_stand_in", mostOver);
}

} // namespace

int main(int argc, char** argv)
{
    const bool matchedBlocks = argc > 1 && std::strcmp(argv[1], "--matched-blocks") == 0;
    const PrivateHome home;
    const std::string song = [] {
        Studio studio;
        return MakeFullSong(RecordModelSong(studio), {.riffs = kRiffs, .layers = kLayers});
    }();
    InstallSecondDrumSession(BuildFolder() + "/Resources/drummers/Demo.mrd");

    std::chrono::nanoseconds loopWork{};
    {
        Session session(64, matchedBlocks, song);
        session.StartLoop();
        loopWork = session.WorkPerThreadAndCycle([&] { ReportXrunsIn("idle_64", *session.meter); });
        session.Quit();
    }
    for (const int period : {64, 128}) {
        Studio machine(period, JackPacing::Clock);
        CycleMeter meter("");
        ReportXrunsIn(Format("machine_%d", period), meter);
    }
    if (const std::optional<double> latest = LatestWakeOverPeriod(64))
        bench::Report("live_machine_latest_wake_ratio_64", *latest);
    else
        std::fprintf(stderr, "The machine gives no real-time priority, so its wakes were not timed.\n");
    std::chrono::nanoseconds songWork{};
    {
        Session session(128, matchedBlocks, song);
        session.StartLoop();
        ReportXrunsIn("idle_128", *session.meter);
        session.StartSong();
        songWork = session.WorkPerThreadAndCycle([&] { ReportXrunsIn("song_128", *session.meter); });
        bench::Report("live_song_128_crew_cpu_us_a_cycle",
                      static_cast<double>(session.audioWorkPerCycle.count()) / 1000);
        session.Quit();
    }
    CompareTheSongWithAOneThreadStandIn(matchedBlocks, song, SongWorkOnOneThread(matchedBlocks, song));
    // Last of the program's runs, since busy hands change the song, and it is not saved.
    {
        Session session(128, matchedBlocks, song);
        session.StartLoop();
        session.StartSong();
        BusyHands hands(session.studio);
        const double longest =
            session.LongestCallbackOverPeriod([&] { ReportXrunsIn("busy_128", *session.meter, std::ref(hands)); });
        bench::Report("live_busy_actions", hands.Actions());
        bench::Report("live_longest_block_ratio", longest);
    }
    for (const auto& [period, work] : {std::pair{64, loopWork}, std::pair{128, songWork}}) {
        Studio machine(period, JackPacing::Clock);
        StandIn standIn(work, DBlockCrew::HelpersForThisMachine());
        CycleMeter meter("^standin:");
        standIn.ResetLongestCycle();
        ReportXrunsIn(Format("stand_in_%d", period), meter);
        if (period == 128)
            bench::Report("live_stand_in_longest_block_ratio",
                          static_cast<double>(standIn.LongestCycle()) / (period * 1e9 / kSampleRate));
    }
}
