#include "dsp/TBuffer.h"
#include "engine/DPiratePort.h"
#include "engine/EngineMessages.h"
#include "foundation/AudioThreadRules.h"
#include "support/engine/EngineRig.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

using testing::ElementsAre;
using testing::ThrowsMessage;

/// Hands "in" on to "out" while that is requested, and notes its calls.
class ThroughBay : public DBay {
public:
    explicit ThroughBay(std::string_view name, std::vector<std::string>* log = nullptr) : DBay(name), mLog(log)
    {
        AddPort(in);
        AddPort(out);
    }

    void Init(const DMessagePtr& message) override
    {
        settings = DEngineSettings::From(message);
        Note("init");
    }
    void Release() override { Note("release"); }
    void PropagateRequest() override
    {
        if (out.IsRequested())
            in.RequestFromSource(out.RequestedFrames());
    }
    void Process() override
    {
        Note("process");
        out.SetBuffer(in.ReadBuffer(), out.IsRequested() ? in.ReadFrameCount() : 0);
    }
    void OnPortDisconnected(DPort*) override
    {
        if (throwsOnUnlink)
            throw DException("unwilling");
    }

    DAudioPort in{"in", PortDirection::Import};
    DAudioPort out{"out", PortDirection::Export};
    DEngineSettings settings;
    bool throwsOnUnlink = false;

private:
    void Note(const std::string& call)
    {
        // The test's own log is no part of the program, and may grow as it likes.
        const DAudioTransition testsOwnLog;
        if (mLog)
            mLog->push_back(call + " " + Name());
    }

    std::vector<std::string>* mLog;
};

TEST(Graph, ConsumersRunAfterTheirSourcesWhateverTheOrderOfAddingAndLinking)
{
    std::vector<std::string> log;
    DBay root("root");
    for (const char* name : {"c", "b", "a"})
        root.MakeBay<ThroughBay>(name, &log);
    root.Connect("b", "out", "c", "in");
    root.Connect("a", "out", "b", "in");
    root.ProcessTree();
    EXPECT_THAT(log, ElementsAre("process a", "process b", "process c"));

    EXPECT_THROW(root.Connect("c", "out", "a", "in"), DException) << "a loop";
    EXPECT_FALSE(root.FindNode<ThroughBay>("a")->in.IsConnected());

    root.Disconnect("c", "in");
    EXPECT_EQ(root.FindNode<DBay>("c")->OrderKey(), 2);
}

TEST(Graph, ASignalAndItsRequestsCrossABoundary)
{
    struct Box : DBay {
        Box() : DBay("box")
        {
            AddPort(in);
            AddPort(out);
            DPort::Connect(in.Twin(), &inner->in);
            DPort::Connect(out.Twin(), &inner->out);
        }
        DPiratePort in{"in", PortDirection::Import};
        DPiratePort out{"out", PortDirection::Export};
        ThroughBay* inner = MakeBay<ThroughBay>("inner");
    };
    EngineRig rig(64);
    auto& box = rig.Add<Box>();
    rig.ConnectInput("box", "in");
    rig.ConnectOutput("box", "out");

    const StereoSignal signal = StereoSignal::Noise(200);
    EXPECT_EQ(rig.Process(signal).left, signal.left);
    EXPECT_EQ(rig.Source().left.RequestedFrames(), 64);
    EXPECT_EQ(box.in.Twin()->Name(), "inpirate");
}

TEST(Graph, LiveLinksWaitForTheNextBlockAndTakeEffectInTheOrderAsked)
{
    EngineRig rig;
    auto& first = rig.Add<ThroughBay>("first");
    auto& second = rig.Add<ThroughBay>("second");
    auto& sink = rig.Add<ThroughBay>("sink");

    DPort::Connect(&first.out, &sink.in);
    EXPECT_FALSE(sink.in.IsConnected());
    rig.RunBlocks();
    EXPECT_EQ(sink.in.Source(), &first.out);

    DPort::Disconnect(&sink.in);
    DPort::Connect(&sink.in, &second.out);
    rig.RunBlocks();
    EXPECT_EQ(sink.in.Source(), &second.out);
    EXPECT_FALSE(first.out.IsConnected());

    DPort::Connect(&sink.in, &first.out);
    DPort::Disconnect(&first.out, &sink.in);
    rig.RunBlocks();
    EXPECT_FALSE(sink.in.IsConnected());

    // What was queued before audio stopped must not undo what is linked afterwards.
    DPort::Connect(&sink.in, &first.out);
    rig.Engine().StopAudio();
    DPort::Connect(&sink.in, &second.out);
    rig.Engine().Run();
    rig.RunBlocks();
    EXPECT_EQ(sink.in.Source(), &second.out);
}

TEST(Graph, ASourceThatLosesOneConsumerGoesOnFeedingTheOther)
{
    EngineRig rig(16);
    rig.Add<ThroughBay>("shared");
    auto& leaving = rig.Add<ThroughBay>("leaving");
    rig.ConnectInput("shared", "in");
    rig.ConnectOutput("shared", "out");
    rig.Engine().Connect("shared", "out", "leaving", "in");
    rig.RunBlocks();

    leaving.DisconnectAllPorts();
    rig.Engine().RemoveBay(&leaving);
    const StereoSignal signal = StereoSignal::Noise(16);
    EXPECT_EQ(rig.Process(signal).left, signal.left);
}

TEST(Graph, BaysThatDieWhileLinkedOrQueuedLeaveNothingBehind)
{
    EngineRig rig;
    auto& linked = rig.Add<ThroughBay>("linked");
    auto& waiting = rig.Add<ThroughBay>("waiting");
    auto& source = rig.Add<ThroughBay>("source");
    const size_t bayCount = rig.Engine().ChildBays().size();
    {
        ThroughBay doomed("doomed");
        rig.Engine().AddBay(doomed);
        DPort::Connect(&doomed.out, &linked.in);
        DPort::Connect(&source.out, &doomed.in);
        rig.RunBlocks();
        DPort::Connect(&doomed.out, &waiting.in);
        DPort::Connect(&waiting.out, &doomed.in);
    }
    rig.RunBlocks();
    for (const DPort* port : {&linked.in, &waiting.in, &waiting.out, &source.out})
        EXPECT_FALSE(port->IsConnected());
    EXPECT_EQ(rig.Engine().ChildBays().size(), bayCount);
}

TEST(Graph, DisconnectAllFreesEveryConsumerEvenIfOneThrows)
{
    ThroughBay source("source"), first("first"), second("second");
    first.throwsOnUnlink = true;
    DPort::Connect(&source.out, &first.in);
    DPort::Connect(&source.out, &second.in);
    source.DisconnectAllPorts();
    EXPECT_FALSE(first.in.IsConnected() || second.in.IsConnected() || source.out.IsConnected());
}

TEST(Graph, ASubtreeIsSetUpWhenAddedSkippedWhileSuspendedAndReleasedWhenRemoved)
{
    std::vector<std::string> log;
    EngineRig rig(128);
    rig.SetLatency(11, 22);
    ThroughBay parent("parent", &log);
    const auto* child = parent.MakeBay<ThroughBay>("child", &log);

    rig.Engine().SendMessage(&rig.Engine(), MakeMessage(kMsgAddBay, {{kKeyBay, &parent}}));
    rig.RunBlocks();
    parent.Suspend();
    rig.ConnectOutput("parent", "out");
    rig.RunBlocks();
    EXPECT_TRUE(parent.out.IsRequested());
    rig.Engine().RemoveBay(&parent);

    EXPECT_THAT(log, ElementsAre("init child", "init parent", "process child", "process parent", "release child",
                                 "release parent"));
    EXPECT_EQ(child->settings.maxFrames, 128);
    EXPECT_EQ(child->settings.inputLatency, 11);
    EXPECT_EQ(child->settings.outputLatency, 22);
    EXPECT_FALSE(child->HasLooperBay());
}

TEST(Graph, CommandsLinkAndUnlinkOrSayWhatIsMissing)
{
    DBay root("root");
    root.MakeBay<ThroughBay>("a");
    const auto* b = root.MakeBay<ThroughBay>("b");
    const auto connect = [](const char* from, const char* out, const char* to, const char* in) {
        return MakeMessage(kMsgConnectBays,
                           {{kKeyFromBay, from}, {kKeyExport, out}, {kKeyToBay, to}, {kKeyImport, in}});
    };
    const auto disconnect = [](const char* bay, const char* in) {
        return MakeMessage(kMsgDisconnectBay, {{kKeyBay, bay}, {kKeyImport, in}});
    };

    const std::pair<DMessagePtr, const char*> failures[] = {
        {MakeMessage(kMsgAddBay), "BAYADDBAY: Couldn't find bay"},
        {MakeMessage(kMsgConnectBays, {{kKeyFromBay, "a"}, {kKeyExport, "out"}}), "BAYCONNECT: Couldn't find tobay"},
        {MakeMessage(kMsgDisconnectBay, {{kKeyBay, "b"}}), "BAYDISCONNECT: Couldn't find import"},
        {connect("?", "out", "b", "in"), "DBay::Connect couldn't find one"},
        {connect("a", "in", "?", "in"), "DBay::Connect couldn't find ex"},
        {connect("a", "out", "?", "in"), "DBay::Connect couldn't find two"},
        {connect("a", "out", "b", "out"), "DBay::Connect couldn't find im"},
        {disconnect("?", "in"), "DBay::Connect couldn't find bay"},
        {disconnect("b", "?"), "DBay::Connect couldn't find import"},
    };
    for (const auto& failure : failures)
        EXPECT_THAT([&] { root.Handle(failure.first); }, ThrowsMessage<DException>(failure.second));
    EXPECT_FALSE(b->in.IsConnected());

    root.Handle(connect("a", "out", "b", "in"));
    EXPECT_TRUE(b->in.IsConnected());
    root.Handle(disconnect("b", "in"));
    EXPECT_FALSE(b->in.IsConnected());
}

} // namespace
} // namespace marrowfen::test
