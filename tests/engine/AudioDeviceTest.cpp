#include "engine/DInputBay.h"
#include "engine/DLooperBay.h"
#include "engine/DOutputBay.h"
#include "engine/device/DJackClients.h"
#include "engine/device/DJackDeviceWatch.h"
#include "engine/device/DJuceAudioBay.h"
#include "support/TestEnvironment.h"
#include "support/engine/JackPatchbay.h"
#include "support/engine/JackProbe.h"
#include "support/engine/JackServer.h"
#include "support/engine/ReportedErrors.h"
#include "support/engine/SignalBays.h"
#include "support/foundation/WaitUntil.h"

#include <gmock/gmock.h>
#include <jack/jack.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <sstream>

namespace marrowfen::test {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::ThrowsMessage;

const StereoSignal kSignal = StereoSignal::Noise(6000);

/// The device's input wired to its output, installed in the order that the application uses.
struct LoopThrough {
    explicit LoopThrough(int blockFrames, std::string_view deviceName = JackProbe::kDeviceName)
    {
        engine.AddBay(input);
        engine.AddBay(output);
        engine.Connect("input", "input1", "output", "output1");
        engine.Connect("input", "input2", "output", "output2");

        device.SetFrameCount(blockFrames);
        device.Setup();
        device.SelectDeviceByName(deviceName);
        output.AddBay(device);
        input.AddBay(device.InputBay());
        engine.SetDriver(&device);
        output.SetTargetBay(&device);
        input.SetSourceBay(device.InputBay());
        Start();
    }
    ~LoopThrough() { engine.StopAudio(); }

    /// JACK makes new connections between cycles, so the first few callbacks may not have them yet.
    void Start()
    {
        const int64_t settled = device.GetFramesDelivered() + 2048;
        engine.Run();
        EXPECT_TRUE(WaitUntil([&] { return device.GetFramesDelivered() > settled; }));
    }

    DLooperBay engine{"lb"};
    DInputBay input{"input", 2};
    DOutputBay output{"output", 2};
    DJuceAudioBay device{"juceaudiobay"};
};

/// What the server tells a program beside ours of the clients that come and go, one line each.
class ClientNews {
public:
    ClientNews() : mFile(MakeScratchFolder() + "/news")
    {
        // Bounded, so that it does not outlive a test that was killed.
        mProcess = std::stoi(RunCommand("timeout 600 stdbuf -oL jack_evmon > " + mFile + " 2>&1 & echo $!").output);
        EXPECT_TRUE(WaitUntil([&] {
            RunCommand("jack_lsp");
            return Count("Client lsp registered") > 0;
        }));
    }
    ~ClientNews() { kill(mProcess, SIGTERM); }

    int Count(const std::string& line) const
    {
        std::istringstream lines(ReadFile(mFile));
        int count = 0;
        for (std::string heard; std::getline(lines, heard);)
            count += heard == line;
        return count;
    }

private:
    const std::string mFile;
    pid_t mProcess = 0;
};

class AudioDeviceBlockSize : public testing::TestWithParam<int> {};

TEST_P(AudioDeviceBlockSize, SignalComesBackExactAfterARestartAndAfterTheServerChangesItsSize)
{
    JackServer server(44100, 256);
    JackProbe probe;
    ThroughBay through("through");
    LoopThrough graph(GetParam());
    // Not while the audio thread walks the tree.
    graph.engine.StopAudio();
    graph.engine.AddBay(through);
    graph.engine.Connect("input", "input1", "through", "in");
    graph.engine.Connect("through", "out", "output", "output1");
    graph.Start();
    EXPECT_TRUE(probe.RoundTrip(kSignal) == kSignal);

    graph.engine.StopAudio();
    EXPECT_EQ(probe.RoundTrip(kSignal).Frames(), 0u);
    graph.Start();
    EXPECT_TRUE(probe.RoundTrip(kSignal) == kSignal);

    // Every request follows the driver's block as it is, so a new size needs no walk of the tree.
    const int walks = through.asked;
    for (const int size : {2048, 64}) {
        probe.SetServerBufferSize(size);
        EXPECT_TRUE(probe.RoundTrip(kSignal) == kSignal) << size;
        EXPECT_EQ(graph.device.BlockFrames(), std::min(size, graph.device.FrameCount())) << size;
    }
    EXPECT_EQ(through.asked, walks);
}

INSTANTIATE_TEST_SUITE_P(SmallerEqualAndLarger, AudioDeviceBlockSize, testing::Values(128, 256, 1024));

TEST(AudioDevice, LatencyIsTheRoundTripThatTheServerDeclaresWhateverSizeWasAskedAndFollowsItsSize)
{
    constexpr int kConverterFrames = 37;
    JackServer server(44100, 256);
    const auto loopback = JackProbe::Loopback(kConverterFrames);
    DJuceAudioBay device("juceaudiobay");
    device.Setup();
    for (const int asked : {128, 1024}) {
        device.SetFrameCount(asked);
        device.SelectDeviceByName(JackProbe::kDeviceName);
        EXPECT_EQ(device.InputLatency() + device.OutputLatency(), 256 + kConverterFrames) << asked;
    }

    DLooperBay engine("lb");
    engine.SetDriver(&device);
    engine.Run();
    loopback->SetServerBufferSize(64);
    // The server tells the new latencies some cycles after the first at the new size.
    EXPECT_TRUE(WaitUntil([&] { return device.InputLatency() + device.OutputLatency() == 64 + kConverterFrames; }));
    engine.StopAudio();
}

TEST(AudioDevice, ChosenChannelsSurviveARestartAndTheOthersAreSilent)
{
    JackServer server;
    JackProbe probe(3);
    LoopThrough graph(256);
    DJuceAudioBay& device = graph.device;
    EXPECT_THAT(device.GetInputChannelNames(), ElementsAre("capture_1 & capture_2", "capture_3"));
    EXPECT_THAT(device.GetOutputChannelNames(), ElementsAre("playback_1 & playback_2", "playback_3"));

    device.SetInputChannel(1);
    EXPECT_TRUE(probe.RoundTrip(kSignal, 2) == StereoSignal::Mono(kSignal.left)) << "a lone channel feeds both sides";

    device.SetStereoInput(false);
    EXPECT_EQ(device.GetInputChannel(), 2);
    EXPECT_THAT(device.GetInputChannelNames(), ElementsAre("capture_1", "capture_2", "capture_3"));
    device.SetInputChannel(1);
    graph.engine.StopAudio();
    graph.Start();
    EXPECT_TRUE(probe.RoundTrip(kSignal) == StereoSignal::Mono(kSignal.right));

    // Moving to another pair in mid-signal must not leave the last block ringing on the old one.
    probe.Play(kSignal, 0, true);
    ASSERT_TRUE(probe.WaitForFrames(2048));
    device.SetOutputChannel(1);
    probe.Play({});
    ASSERT_TRUE(probe.WaitForFrames(2048));
    EXPECT_EQ(probe.RoundTrip(kSignal).Frames(), 0u);
    EXPECT_EQ(probe.Recording(2).Trimmed().left, kSignal.right);

    device.SetInputChannel(7);
    probe.RoundTrip(kSignal);
    EXPECT_EQ(probe.Recording(2).Peak(), 0.0f);
}

TEST(AudioDevice, AStopLeavesTheDeviceSilentWithTheConnectionsThatTheMusicianMade)
{
    JackServer server;
    JackProbe probe(3);
    LoopThrough graph(256);
    JackPatchbay patchbay;
    patchbay.Connect("probe:capture_3", "Fretgrove:in_1");

    graph.engine.StopAudio();
    EXPECT_EQ(probe.RoundTrip(kSignal).Frames(), 0u);
    graph.Start();
    EXPECT_TRUE(patchbay.AreConnected("probe:capture_3", "Fretgrove:in_1"));
    EXPECT_TRUE(probe.RoundTrip(kSignal) == kSignal);
}

TEST(AudioDevice, ACardWhoseOutputMonitorIsListedFirstRecordsFromItsCapturePorts)
{
    JackServer server;
    // A sound server shows a card's output and input as one client, the output's ports first.
    JackPatchbay card("card");
    card.AddReceivingPorts({"playback_FL", "playback_FR"});
    card.AddSendingPorts({"monitor_FL", "monitor_FR", "capture_FL", "capture_FR"});
    DJuceAudioBay device{"juceaudiobay"};
    device.Setup();
    device.SelectDeviceByName("card (JACK)");
    ASSERT_EQ(device.GetDeviceName(), "card (JACK)");
    EXPECT_EQ(device.GetInputChannelNames().at(device.GetInputChannel()), "capture_FL & capture_FR");

    device.SetStereoInput(false);
    device.SetDevice(device.GetDeviceIndex());
    EXPECT_EQ(device.GetInputChannelNames().at(device.GetInputChannel()), "capture_FL");
}

TEST(AudioDevice, ACallbackThatRunsNoBlockLeavesSilenceBehind)
{
    // A device plays whatever its buffers held from before, which the bay must not leave to chance.
    DJuceAudioBay device("juceaudiobay");
    std::vector<float> left(64, 0.5f);
    std::vector<float> right(64, -0.5f);
    float* const outputs[] = {left.data(), right.data()};
    device.audioDeviceIOCallback(nullptr, 0, outputs, 2, 64);
    EXPECT_THAT(left, Each(0.0f));
    EXPECT_THAT(right, Each(0.0f));
}

TEST(AudioDevice, BlocksFollowTheServerWithinTheSizeThatTheGraphWasSetUpFor)
{
    JackServer server;
    JackProbe probe;
    LoopThrough graph(512);
    EXPECT_EQ(graph.device.FrameCount(), 512);
    EXPECT_EQ(graph.device.BlockFrames(), 256) << "the server's size, not the one asked for";
    graph.device.SetFrameCount(128);
    EXPECT_EQ(graph.device.FrameCount(), 512) << "only while stopped";

    // A graph that has not followed is never run at a size that it has no room for.
    ReportedErrors errors;
    graph.device.Stop();
    graph.device.SetFrameCount(2048);
    graph.device.Run();
    probe.SetServerBufferSize(1024);
    EXPECT_EQ(probe.RoundTrip(kSignal).Frames(), 0u);
    EXPECT_THAT(errors.Texts(), ElementsAre(HasSubstr("JuceFrameCount=1024 mFrameCount=512 ")));
}

TEST(AudioDevice, ListsEachDeviceOnceAndFallsBackOnTheDefault)
{
    JackServer server;
    JackProbe probe;
    DJuceAudioBay device("juceaudiobay");
    device.Setup();
    device.Setup();
    EXPECT_THAT(device.GetDeviceNames(), ElementsAre(JackServer::kSystemDeviceName, JackProbe::kDeviceName));
    EXPECT_TRUE(device.SelectDeviceByName("unplugged"));
    EXPECT_EQ(device.GetDeviceName(), JackServer::kSystemDeviceName);
    EXPECT_EQ(device.FrameCount(), 256);
}

TEST(AudioDevice, SwitchingBetweenTwoJackDevicesManyTimesWhilePlayingKeepsOneLatencyClientAndNeverHangs)
{
    JackServer server;
    JackProbe probe;
    const ClientNews news;
    LoopThrough graph(256);
    // A client of ours closed while another of ours still takes in the news of it can leave the JACK library locked
    // for good, or undo what the next device's client has set up; so the latency client stays while devices change.
    for (int switches = 0; switches < 150; ++switches) {
        const char* name = switches % 2 ? JackProbe::kDeviceName : JackServer::kSystemDeviceName;
        ASSERT_TRUE(graph.device.SelectDeviceByName(name));
        ASSERT_EQ(graph.device.GetDeviceName(), name);
    }
    EXPECT_TRUE(probe.RoundTrip(kSignal) == kSignal);
    EXPECT_EQ(news.Count("Client Fretgrove latency registered"), 1);
    EXPECT_GE(news.Count("Client Fretgrove registered"), 150);
}

// A device that the musician chose is waited for while another plays, and devices change meanwhile: a client of the
// watch's own, coming and going twice a second beside the devices', would be the very hazard that the list's latency
// client is there to keep away, so the watch looks through that one.
TEST(AudioDevice, TheDeviceWatchOpensNoClientOfItsOwnWhileOneOfOursIsOnTheServer)
{
    JackServer server;
    const ClientNews news;
    LoopThrough graph(256, JackServer::kSystemDeviceName);
    std::atomic<bool> arrived = false;
    DJackDeviceWatch watch;
    watch.LookFor(JackProbe::kDeviceName, DJackDeviceWatch::Start::AfterAChange, [&] { arrived = true; });
    for (int switches = 0; switches < 20; ++switches)
        ASSERT_TRUE(graph.device.SelectDeviceByName(JackServer::kSystemDeviceName));

    const JackProbe probe;
    EXPECT_TRUE(WaitUntil([&] { return arrived.load(); }));
    EXPECT_EQ(news.Count("Client Fretgrove watch registered"), 0);
}

// A device that would not open on a server that hung is waited for by its watch; should the server answer again before
// the watch begins, what it lists then is listed already, and was never tried on a server that answers.
TEST(AudioDevice, TheDeviceWatchTakesUpADeviceWhoseServerAnsweredAgainBeforeTheWatchBegan)
{
    JackServer server;
    const JackProbe probe;
    DJackDeviceWatch watch;
    server.Freeze();
    EXPECT_FALSE(DJackClients::Ask([] {
        if (jack_client_t* client = jack_client_open("Fretgrove knock", JackNoStartServer, nullptr))
            jack_client_close(client);
    }));
    server.Thaw();
    ASSERT_TRUE(WaitUntil(DJackClients::ServerAnswers));

    std::atomic<bool> arrived = false;
    watch.LookFor(JackProbe::kDeviceName, DJackDeviceWatch::Start::AfterAChange, [&] { arrived = true; });
    EXPECT_TRUE(WaitUntil([&] { return arrived.load(); }));
}

TEST(AudioDevice, WithoutDevicesSetupAndRunThrow)
{
    HideAudioDevices();
    DJuceAudioBay device("juceaudiobay");
    EXPECT_THAT([&] { device.Setup(); }, ThrowsMessage<DException>("no juce devices"));
    EXPECT_FALSE(device.SelectDeviceByName(""));
    EXPECT_THROW(device.Run(), DException);
}

TEST(AudioDevice, AServerAtAnotherRateIsRefusedWithTheReason)
{
    JackServer server(48000);
    DJuceAudioBay device("juceaudiobay");
    device.Setup();
    const auto refusal = ThrowsMessage<DException>(HasSubstr("runs at 48000 Hz"));
    EXPECT_THAT([&] { device.SelectDeviceByName(""); }, refusal);
    EXPECT_THAT([&] { device.Run(); }, refusal);
}

TEST(AudioDevice, WhenTheServerDiesTheEngineGoesOnHandlingMessagesAndCanStartAgain)
{
    ReportedErrors errors;
    JackServer server;
    LoopThrough graph(256, JackServer::kSystemDeviceName);

    server.Kill();
    ASSERT_TRUE(WaitUntil([&] { return !errors.Texts().empty(); }));
    EXPECT_THAT(errors.Texts(), ElementsAre(HasSubstr("audio device has stopped")));
    EXPECT_TRUE(graph.engine.IsRunning());
    EXPECT_TRUE(WaitForQueue(graph.input));

    EXPECT_THROW(graph.engine.Run(), DException);
    EXPECT_FALSE(graph.engine.IsRunning());
    server.Start();
    graph.Start();
}

/// The files that this process holds for its clients on the JACK server: each has a semaphore there, by its name.
std::vector<std::string> ClientFilesOpen()
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code gone;
        const std::string target = std::filesystem::read_symlink(entry.path(), gone);
        if (target.find("_Fretgrove") != std::string::npos)
            files.push_back(target);
    }
    return files;
}

// What the library keeps for a client that it is never told to close (its sockets, its threads, its memory) would stay
// with the program for good, on each server that dies.
TEST(AudioDevice, ADeviceWhoseServerDiedClosesItsClients)
{
    ReportedErrors errors;
    JackServer server;
    LoopThrough graph(256, JackServer::kSystemDeviceName);
    ASSERT_FALSE(ClientFilesOpen().empty());

    server.Kill();
    ASSERT_TRUE(WaitUntil([&] { return !errors.Texts().empty(); }));
    EXPECT_TRUE(WaitUntil([] { return ClientFilesOpen().empty(); })) << testing::PrintToString(ClientFilesOpen());
}

TEST(AudioDevice, AnErrorInABlockSilencesTheOutputAndAudioCanStartAgain)
{
    ReportedErrors errors;
    JackServer server;
    JackProbe probe;
    LoopThrough graph(256);

    graph.engine.Post([] { throw DException("broken"); });
    ASSERT_TRUE(WaitUntil([&] { return !graph.engine.IsRunning(); }));
    EXPECT_EQ(probe.RoundTrip(kSignal).Frames(), 0u);
    EXPECT_THAT(errors.Texts(), ElementsAre(HasSubstr("broken")));

    graph.Start();
    EXPECT_TRUE(probe.RoundTrip(kSignal) == kSignal);
}

TEST(AudioDevice, TheDefaultAlsaDeviceComesFirstAndCarriesSound)
{
    JackServer server;
    JackProbe probe;
    UseAlsaConfiguration(R"(pcm.default {
        type jack
        playback_ports { 0 probe:playback_1  1 probe:playback_2 }
        capture_ports { 0 probe:capture_1  1 probe:capture_2 }
    })");
    LoopThrough graph(1024, "");
    EXPECT_EQ(graph.device.GetDeviceName(), "Default ALSA Output");
    EXPECT_THAT(graph.device.GetBufferSizes(), ElementsAre(128, 256, 512, 1024, 2048, 4096));

    // ALSA does not wait for a late client, so only a steady signal is sure to come back unharmed.
    const StereoSignal steady = StereoSignal::Constant(256, 0.25f, -0.5f);
    probe.Play(steady, 0, true);
    EXPECT_TRUE(WaitUntil([&] {
        probe.ClearRecording();
        return probe.WaitForFrames(steady.Frames()) && probe.Recording().Slice(0, steady.Frames()) == steady;
    }));
}

TEST(AudioDevice, ADefaultThatAnswersTheProbeButRefusesToOpenGivesWayToTheNext)
{
    JackServer server;
    // A client of the server, which tells its rates and channels; its ports are to be connected only as it starts, to
    // a client that is not there.
    UseAlsaConfiguration(R"(pcm.default {
        type jack
        playback_ports { 0 absent:playback_1  1 absent:playback_2 }
        capture_ports { 0 absent:capture_1  1 absent:capture_2 }
    })");
    DJuceAudioBay device("juceaudiobay");
    device.Setup();
    ASSERT_THAT(device.GetDeviceNames(), testing::Contains("Default ALSA Output"));
    device.SelectDeviceByName("");
    EXPECT_EQ(device.GetDeviceName(), JackServer::kSystemDeviceName);

    const auto refusal = ThrowsMessage<DException>(HasSubstr("\"Default ALSA Output\" could not be opened"));
    EXPECT_THAT([&] { device.SelectDeviceByName("Default ALSA Output"); }, refusal);
}

TEST(AudioDevice, OfferedBufferSizesFormAChainOfMultiples)
{
    const auto chain = DJuceAudioBay::BufferSizeChain::From({64, 96, 128, 256, 384, 512, 2048, 8192});
    EXPECT_THAT(chain.sizes, ElementsAre(128, 256, 512, 2048));
    EXPECT_EQ(std::pair(chain.minimum, chain.maximum), std::pair(128, 2048));

    const auto none = DJuceAudioBay::BufferSizeChain::From({64});
    EXPECT_TRUE(none.sizes.empty());
    EXPECT_EQ(std::pair(none.minimum, none.maximum), std::pair(4096, 128));
}

TEST(AudioDevice, ASuspendedInputIsSilent)
{
    DLooperBay engine("lb");
    auto* input = engine.MakeBay<DJuceAudioInputBay>("input");
    auto* driver = engine.MakeBay<CaptureDriverBay>("driver");
    engine.Connect("input", "JuceAudioinput1", "driver", "left");
    StereoSignal heard;
    driver->settings.maxFrames = 2;
    driver->capture = &heard;
    engine.SetDriver(driver);
    engine.Run();

    const float* channels[] = {kSignal.left.data()};
    input->SetAudioData(channels, 1, 2);
    driver->ProcessBlock();
    input->Suspend();
    driver->ProcessBlock();
    EXPECT_THAT(heard.left, ElementsAre(kSignal.left[0], kSignal.left[1], 0, 0));
}

TEST(Reblocker, LosesNoSampleAndIsAsLateAsItSays)
{
    constexpr int kBlock = 64;
    const std::vector<int> cases[] = {{64, 128, 64}, {1, 63, 200, 7, 64, 500}, {64, 64, 10, 64, 128, 3}};
    for (const std::vector<int>& callbacks : cases) {
        DReblocker reblocker;
        reblocker.Prepare(kBlock, callbacks.front(), 1, 1);
        std::vector<float> output(kSignal.Frames());
        int done = 0;
        for (const int frames : callbacks) {
            const float* in = &kSignal.left[done];
            float* out = &output[done];
            reblocker.Process(&in, 1, &out, 1, frames,
                              [](auto inputs, int, auto outputs, int) { std::copy_n(inputs[0], kBlock, outputs[0]); });
            done += frames;
        }
        std::erase(output, 0.0f);
        EXPECT_EQ(output, kSignal.Slice(0, done - reblocker.Latency()).left);
        EXPECT_EQ(reblocker.Latency(), &callbacks == cases ? 0 : kBlock);
    }
}

} // namespace
} // namespace marrowfen::test
