/*
 * Builds trees of bays and checks how links, requests and blocks move through them. Blocks run
 * from sources to consumers, while requests for frames travel the other way, from the driver back
 * to the sources. Links made in a running engine are queued and take effect at a block or a start;
 * in a tree without an engine they are made at once. The helper bays count or log how often they
 * are asked, searched or called, so the tests can tell needed work from needless work.
 */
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

/// Notes its calls.
class NotedBay : public ThroughBay {
public:
    // Without a log the calls go unnoted. The log is not owned and has to outlive the bay.
    explicit NotedBay(std::string_view name, std::vector<std::string>* log = nullptr) : ThroughBay(name), mLog(log) {}

    void Init(const DMessagePtr& message) override
    {
        settings = DEngineSettings::From(message);
        Note("init");
    }
    void Release() override { Note("release"); }
    void Process() override
    {
        Note("process");
        ThroughBay::Process();
    }
    // Lets a test make the unlinking of this bay's ports fail.
    void OnPortDisconnected(DPort*) override
    {
        if (throwsOnUnlink)
            throw DException("unwilling");
    }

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
    // Added in the reverse of the order in which they must run, so that the links alone can put
    // them right.
    for (const char* name : {"c", "b", "a"})
        root.MakeBay<NotedBay>(name, &log);
    root.Connect("b", "out", "c", "in");
    root.Connect("a", "out", "b", "in");
    root.ProcessTree();
    EXPECT_THAT(log, ElementsAre("process a", "process b", "process c"));

    // The signal runs from a through b to c, so this link would close a circle. It is refused and
    // leaves the import of a unlinked.
    EXPECT_THROW(root.Connect("c", "out", "a", "in"), DException) << "a loop";
    EXPECT_FALSE(root.FindNode<NotedBay>("a")->in.IsConnected());

    root.Disconnect("c", "in");
    // c was added first, but keeps the place after a and b that the links gave it, counted from 0,
    // even without its link.
    EXPECT_EQ(root.FindNode<DBay>("c")->OrderKey(), 2);
}

TEST(Graph, ASignalAndItsRequestsCrossABoundary)
{
    struct Box : DBay {
        Box() : DBay("box")
        {
            AddPort(in);
            AddPort(out);
            // A boundary port has two sides: the port itself links outside the box and its twin
            // links inside. The child exists by now, since member initialisers run before the
            // constructor's body.
            DPort::Connect(in.Twin(), &inner->in);
            DPort::Connect(out.Twin(), &inner->out);
        }
        DPiratePort in{"in", PortDirection::Import};
        DPiratePort out{"out", PortDirection::Export};
        NotedBay* inner = MakeBay<NotedBay>("inner");
    };
    EngineRig rig(64);
    auto& box = rig.Add<Box>();
    rig.ConnectInput("box", "in");
    rig.ConnectOutput("box", "out");

    const StereoSignal signal = StereoSignal::Noise(200);
    EXPECT_EQ(rig.Process(signal).left, signal.left);
    // The 64 frames asked for at the output have gone in through one boundary and out through the
    // other to the source.
    EXPECT_EQ(rig.Source().left.RequestedFrames(), 64);
    EXPECT_EQ(box.in.Twin()->Name(), "inpirate");
}

/// A chain of bays between its own "in" and "out": boxes like itself down to `depth`, and then through bays, as a song
/// holds riffs that hold layers that hold effects.
class Box : public DBay {
public:
    static constexpr int kChain = 3;

    // Threads one path from the inner side of the import through three bays to the inner side of
    // the export. Depth 0 gives 3 through bays, depth 2 gives 27 and depth 3 gives 81. A name
    // carries its path, so box.0.2 is the third bay in the first box of box.
    Box(std::string_view name, int depth) : DBay(name)
    {
        AddPort(in);
        AddPort(out);
        DPort* source = in.Twin();
        for (int index = 0; index < kChain; ++index) {
            const std::string link = Name() + "." + std::to_string(index);
            DBay* bay = depth > 0 ? static_cast<DBay*>(MakeBay<Box>(link, depth - 1)) : MakeBay<ThroughBay>(link);
            DPort::Connect(bay->Imports().front(), source);
            // This export feeds the next bay in the chain or, after the last, the box's own
            // export.
            source = bay->Exports().front();
        }
        DPort::Connect(out.Twin(), source);
    }

    DPiratePort in{"in", PortDirection::Import};
    DPiratePort out{"out", PortDirection::Export};
};

/// Asks one of its own children, which sits at the end of a chain inside it, for what it passes on.
class AskingBay : public ThroughBay {
public:
    // The bay's own import is fed by the last of its children, so its request goes down to a child
    // instead of out to a neighbour.
    explicit AskingBay(std::string_view name) : ThroughBay(name)
    {
        DPort::Connect(&first->out, &last->in);
        DPort::Connect(&in, &last->out);
    }

    ThroughBay* first = MakeBay<ThroughBay>("first");
    ThroughBay* last = MakeBay<ThroughBay>("last");
};

/// The through bays at every depth of a subtree.
std::vector<ThroughBay*> ThroughBaysIn(const DBay& bay)
{
    // Goes into each child, through bay or not, because boxes are not listed themselves but hold
    // some.
    std::vector<ThroughBay*> found;
    for (DBay* child : bay.ChildBays()) {
        if (auto* through = dynamic_cast<ThroughBay*>(child))
            found.push_back(through);
        std::ranges::copy(ThroughBaysIn(*child), std::back_inserter(found));
    }
    return found;
}

TEST(Graph, RequestsSettleInOneWalkOfTheTreeUnlessABayAsksItsOwnChild)
{
    struct Case {
        const char* tree;
        std::function<void(EngineRig&)> build;
        // How often a bay without children is asked before the requests settle.
        int walks;
    };
    const Case cases[] = {
        {"a chain of siblings",
         [](EngineRig& rig) {
             for (const char* name : {"c", "b", "a"})
                 rig.Add<ThroughBay>(name);
             rig.Engine().Connect("a", "out", "b", "in");
             rig.Engine().Connect("b", "out", "c", "in");
             rig.ConnectInput("a", "in");
             rig.ConnectOutput("c", "out");
         },
         1},
        {"boxes within boxes",
         [](EngineRig& rig) {
             rig.Add<Box>("box", 3);
             rig.ConnectInput("box", "in");
             rig.ConnectOutput("box", "out");
         },
         1},
        {"a bay that asks its own child",
         [](EngineRig& rig) {
             rig.Add<AskingBay>("asking");
             rig.ConnectOutput("asking", "out");
         },
         2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.tree);
        // A new rig for each tree, so the counts start from zero.
        EngineRig rig(64);
        test.build(rig);
        rig.RunBlocks();
        for (const ThroughBay* bay : ThroughBaysIn(rig.Engine())) {
            // A later walk asks only the bays that the late request reached.
            EXPECT_EQ(bay->asked, bay->ChildBays().empty() ? test.walks : 1) << bay->Path();
            EXPECT_EQ(bay->out.RequestedFrames(), 64) << bay->Path();
        }
    }
}

/// Counts the searches for queued links that reach it.
class SearchedImport : public DAudioPort {
public:
    SearchedImport() : DAudioPort("in", PortDirection::Import) {}

    void ApplyPendingConnects() override
    {
        ++searches;
        DAudioPort::ApplyPendingConnects();
    }
    void ApplyPendingDisconnects() override
    {
        ++searches;
        DAudioPort::ApplyPendingDisconnects();
    }

    int searches = 0;
};

/// Bays within bays, each with an import, linked while they were built, as a riff is before it joins the song.
class Nest : public DBay {
public:
    // Three children at each level: depth 3 makes 1 + 3 + 9 + 27 = 40 nests. The second child's
    // import takes the nest's own export, which is linked before it is added as a port.
    Nest(std::string_view name, int depth) : DBay(name)
    {
        AddPort(in);
        for (int index = 0; depth > 0 && index < 3; ++index)
            MakeBay<Nest>(Name() + std::to_string(index), depth - 1);
        if (ChildBays().size() > 1)
            DPort::Connect(&static_cast<Nest*>(ChildBays()[1])->in, &out);
        AddPort(out);
    }

    void ForEach(const std::function<void(const Nest&)>& visit) const
    {
        visit(*this);
        // The cast holds because the constructor makes no children but nests.
        for (const DBay* child : ChildBays())
            static_cast<const Nest*>(child)->ForEach(visit);
    }

    SearchedImport in;
    DAudioPort out{"out", PortDirection::Export};
};

TEST(Graph, ABlockSearchesForQueuedLinksOnlyWhereSomeAreQueued)
{
    EngineRig rig(64);
    // The nest's links were made before it joined, so nothing is queued in it; the queued link is
    // on the bay beside it.
    const Nest& nest = rig.Add<Nest>("nest", 3);
    rig.Add<ThroughBay>("queued");
    rig.ConnectInput("queued", "in");
    rig.RunBlocks();

    EXPECT_TRUE(rig.Engine().FindNode<ThroughBay>("queued")->in.IsConnected());
    nest.ForEach([](const Nest& bay) { EXPECT_EQ(bay.in.searches, 0) << bay.Path(); });
}

TEST(Graph, AStartMakesTheQueuedLinksAndSettlesTheRequestsBeforeTheFirstBlock)
{
    EngineRig rig(64);
    rig.Add<Box>("box", 2);
    rig.ConnectInput("box", "in");
    rig.ConnectOutput("box", "out");
    // The links are still queued when audio stops, so the start has to make them.
    rig.Engine().StopAudio();

    rig.Engine().Run();
    const auto through = ThroughBaysIn(rig.Engine());
    for (const ThroughBay* bay : through) {
        EXPECT_TRUE(bay->in.IsConnected()) << bay->Path();
        EXPECT_EQ(bay->asked, 1) << bay->Path();
    }
    const StereoSignal signal = StereoSignal::Noise(256);
    EXPECT_EQ(rig.Process(signal).left, signal.left);
    for (const ThroughBay* bay : through)
        EXPECT_EQ(bay->asked, 1) << "no walk in a block: " << bay->Path();
}

TEST(Graph, ALinkChangeAsksOnlyTheBaysThatItsRequestsReach)
{
    EngineRig rig(64);
    const std::vector<std::string> riffs = {"riff1", "riff2", "riff3", "riff4"};
    for (const std::string& riff : riffs)
        rig.Add<Box>(riff, 2);
    rig.ConnectInput("riff1", "in");
    for (size_t index = 1; index < riffs.size(); ++index)
        rig.Engine().Connect(riffs[index - 1], "out", riffs[index], "in");
    rig.ConnectOutput("riff4", "out");
    rig.RunBlocks();

    // The same link as before, made again, yet it counts as a change. Of the 108 through bays, 107
    // are not asked again.
    rig.Engine().Connect("riff3", "out", "riff4", "in");
    rig.RunBlocks();
    for (const ThroughBay* bay : ThroughBaysIn(rig.Engine())) {
        // Only the first bay inside the relinked riff asks through its import; its source is asked as before.
        const bool concerned = bay->Name() == "riff4.0.0.0";
        EXPECT_EQ(bay->asked, concerned ? 2 : 1) << bay->Path();
    }
    const StereoSignal signal = StereoSignal::Noise(256);
    EXPECT_EQ(rig.Process(signal).left, signal.left);
}

TEST(Graph, ADeviceThatChangesItsBlockLengthIsFollowedByEveryRequestWithoutAWalk)
{
    EngineRig rig(512);
    rig.Add<Box>("box", 2);
    rig.ConnectInput("box", "in");
    rig.ConnectOutput("box", "out");
    rig.RunBlocks();

    rig.SetDeviceFrames(128);
    // Eight blocks of the new length; the counts stay at 1 while the requests go from 512 to 128
    // frames.
    const StereoSignal signal = StereoSignal::Noise(1024);
    EXPECT_EQ(rig.Process(signal).left, signal.left);
    for (const ThroughBay* bay : ThroughBaysIn(rig.Engine())) {
        EXPECT_EQ(bay->asked, 1) << bay->Path();
        EXPECT_EQ(bay->out.RequestedFrames(), 128) << bay->Path();
    }
}

TEST(Graph, LiveLinksWaitForTheNextBlockAndTakeEffectInTheOrderAsked)
{
    EngineRig rig;
    auto& first = rig.Add<NotedBay>("first");
    auto& second = rig.Add<NotedBay>("second");
    auto& sink = rig.Add<NotedBay>("sink");

    // Queued, because the rig's engine is running, so the import stays free until the block.
    DPort::Connect(&first.out, &sink.in);
    EXPECT_FALSE(sink.in.IsConnected());
    rig.RunBlocks();
    EXPECT_EQ(sink.in.Source(), &first.out);

    // Carried out the other way round, these two would leave the sink unlinked.
    DPort::Disconnect(&sink.in);
    DPort::Connect(&sink.in, &second.out);
    rig.RunBlocks();
    EXPECT_EQ(sink.in.Source(), &second.out);
    EXPECT_FALSE(first.out.IsConnected());

    // Here the later disconnect wins over the connect before it.
    DPort::Connect(&sink.in, &first.out);
    DPort::Disconnect(&first.out, &sink.in);
    rig.RunBlocks();
    EXPECT_FALSE(sink.in.IsConnected());

    // What was queued before audio stopped must not undo what is linked afterwards.
    DPort::Connect(&sink.in, &first.out);
    rig.Engine().StopAudio();
    // Made while audio is stopped, so it is newer than the queued link to the first bay and has to
    // outlast the start.
    DPort::Connect(&sink.in, &second.out);
    rig.Engine().Run();
    rig.RunBlocks();
    EXPECT_EQ(sink.in.Source(), &second.out);
}

TEST(Graph, ASourceThatLosesOneConsumerGoesOnFeedingTheOther)
{
    EngineRig rig(16);
    rig.Add<NotedBay>("shared");
    auto& leaving = rig.Add<NotedBay>("leaving");
    rig.ConnectInput("shared", "in");
    rig.ConnectOutput("shared", "out");
    rig.Engine().Connect("shared", "out", "leaving", "in");
    rig.RunBlocks();

    // The shared export has two consumers; dropping one must leave the output's request standing,
    // or the shared bay would fall silent.
    leaving.DisconnectAllPorts();
    rig.Engine().RemoveBay(&leaving);
    const StereoSignal signal = StereoSignal::Noise(16);
    EXPECT_EQ(rig.Process(signal).left, signal.left);
}

TEST(Graph, BaysThatDieWhileLinkedOrQueuedLeaveNothingBehind)
{
    EngineRig rig;
    auto& linked = rig.Add<NotedBay>("linked");
    auto& waiting = rig.Add<NotedBay>("waiting");
    auto& source = rig.Add<NotedBay>("source");
    const size_t bayCount = rig.Engine().ChildBays().size();
    {
        // Dies at the end of this scope as source and as consumer, both of links already made and
        // of links still queued. The next block must not reach for its ports.
        NotedBay doomed("doomed");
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
    // Its destruction also takes it out of the engine's children.
    EXPECT_EQ(rig.Engine().ChildBays().size(), bayCount);
}

TEST(Graph, DisconnectAllFreesEveryConsumerEvenIfOneThrows)
{
    // These bays belong to no engine, so the links are made at once. The error of the first
    // consumer must neither leave the call that unlinks them nor keep the second one linked.
    NotedBay source("source"), first("first"), second("second");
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
    // Both bays note into one log, which shows the child before its parent in set-up, processing
    // and release.
    NotedBay parent("parent", &log);
    const auto* child = parent.MakeBay<NotedBay>("child", &log);

    rig.Engine().SendMessage(&rig.Engine(), MakeMessage(kMsgAddBay, {{kKeyBay, &parent}}));
    rig.RunBlocks();
    // The second run of blocks adds no process entry, though a request still reaches the suspended
    // bay.
    parent.Suspend();
    rig.ConnectOutput("parent", "out");
    rig.RunBlocks();
    EXPECT_TRUE(parent.out.IsRequested());
    rig.Engine().RemoveBay(&parent);
    EXPECT_EQ(parent.out.RequestedFrames(), 0) << "the driver that asked may go before it is asked again";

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
    root.MakeBay<NotedBay>("a");
    const auto* b = root.MakeBay<NotedBay>("b");
    const auto connect = [](const char* from, const char* out, const char* to, const char* in) {
        return MakeMessage(kMsgConnectBays,
                           {{kKeyFromBay, from}, {kKeyExport, out}, {kKeyToBay, to}, {kKeyImport, in}});
    };
    const auto disconnect = [](const char* bay, const char* in) {
        return MakeMessage(kMsgDisconnectBay, {{kKeyBay, bay}, {kKeyImport, in}});
    };

    // The parts of a link are looked up in the order source bay, export, target bay, import, and
    // the first one missing is named. A port of the wrong direction counts as missing, as when
    // "in" is asked for as an export.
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
    // None of the failures leaves a link behind.
    EXPECT_FALSE(b->in.IsConnected());

    root.Handle(connect("a", "out", "b", "in"));
    EXPECT_TRUE(b->in.IsConnected());
    root.Handle(disconnect("b", "in"));
    EXPECT_FALSE(b->in.IsConnected());
}

} // namespace
} // namespace marrowfen::test
