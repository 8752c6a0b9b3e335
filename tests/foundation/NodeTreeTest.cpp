/*
 * Builds a small tree of nodes below a looper and checks how nodes are found by path, moved,
 * observed, saved and destroyed. Value nodes report changes as messages keyed by their full path,
 * which a recorder or a Listener collects. After SetDrivenExternally(true), messages for nodes of
 * the looper wait until ProcessMessages; the other tests see results as soon as a call returns.
 * Several tests destroy nodes of the fixture, after which its raw pointers to them must not be
 * followed.
 */
#include <gmock/gmock.h>

#include "foundation/DAliasNode.h"
#include "foundation/DFloatNode.h"
#include "foundation/DIntNode.h"
#include "foundation/DLooper.h"
#include "foundation/DStringNode.h"
#include "support/foundation/CountAllocations.h"
#include "support/foundation/MessageRecorder.h"

namespace marrowfen::test {
namespace {

using testing::ElementsAre;

/// A node whose hooks the test supplies.
struct Listener : DNode {
    using DNode::DNode;
    // A changed target and a received command both run onChange, so one hook serves the tests of
    // either.
    void TargetValueChanged(const DMessagePtr&) override { onChange(); }
    void HandleCommand(const std::string&, const DMessagePtr&) override { onChange(); }
    // Keeps the bare pointer for comparison; the target may already be destroyed when this is
    // called.
    void TargetRemoved(DNode* target) override { removed.push_back(target); }

    // Starts as an empty function, so a Listener without a hook of its own can still be called.
    std::function<void()> onChange = [] {};
    std::vector<DNode*> removed;
};

// Members are initialised in order, so app must come first and each parent before its children.
// Destruction runs the other way, so the recorder goes before the tree it observes. The full path
// of gain is ".app.lb.riff.layer.gain".
struct NodeTree : testing::Test {
    DLooper app{"app"};
    DNode* lb = app.MakeChild<DNode>("lb");
    DNode* riff = lb->MakeChild<DNode>("riff");
    DIntNode* tempo = riff->MakeChild<DIntNode>("tempo", 120);
    DNode* layer = riff->MakeChild<DNode>("layer");
    DFloatNode* gain = layer->MakeChild<DFloatNode>("gain", 0.5f);
    DStringNode* title = riff->MakeChild<DStringNode>("title", "Intro");
    MessageRecorder recorder;
};

TEST_F(NodeTree, PathsAreResolved)
{
    // A leading dot starts at the root, whose own name may be left out: ".lb" and ".app.lb" mean
    // the same. Without it, a path starts at the node and may begin with that node's name once, so
    // "riff.tempo" works from riff but "riff.riff" does not. "~" climbs to the parent and "~riff"
    // to the nearest riff, counting the node itself. Climbing can follow a climb, but not a step
    // down.
    const struct {
        DNode* from;
        const char* path;
        DNode* expected;
    } cases[] = {
        {gain, "", gain},
        {gain, ".", &app},
        {gain, ".app.lb.riff", riff},
        {gain, ".lb", lb},
        {&app, "app", &app},
        {lb, "riff..layer.", layer},
        {riff, "riff.tempo", tempo},
        {gain, "~", layer},
        {gain, "~.gain", layer},
        {gain, "~riff.tempo", tempo},
        {riff, "~riff", riff},
        {gain, "~riff.~lb", lb},
        {&app, "~", nullptr},
        {gain, "~song.tempo", nullptr},
        {lb, "riff.~", nullptr},
        {lb, "riff.temp", nullptr},
        {riff, "riff.riff", nullptr},
    };
    for (const auto& [from, path, expected] : cases)
        EXPECT_EQ(from->FindNode(path), expected) << path << " from " << from->Path();

    // A child may share its parent's name: the second "gain" steps down to it instead of naming
    // the parent again.
    DNode* inner = gain->MakeChild<DNode>("gain");
    EXPECT_EQ(layer->FindNode("gain.gain"), inner);
    EXPECT_EQ(app.FindNode<DIntNode>("lb.riff.tempo"), tempo);
    // The typed lookup gives null when the node exists but has another type.
    EXPECT_EQ(app.FindNode<DIntNode>("lb.riff.title"), nullptr);
}

TEST_F(NodeTree, ASubtreeTakesThePathAndLooperOfWhereItIs)
{
    // Held by reference on purpose: a path handed out earlier must stay readable and unchanged
    // after the node has moved.
    const std::string& oldPath = gain->Path();
    lb->RemoveChild(riff);
    EXPECT_EQ(gain->Path(), ".riff.layer.gain");
    EXPECT_EQ(gain->Looper(), nullptr);
    EXPECT_EQ(gain->GetLock(), nullptr);
    EXPECT_EQ(oldPath, ".app.lb.riff.layer.gain");

    // A looper inside another looper takes over its subtree: gain now answers to window, the
    // nearest one above it, and no longer to app.
    DLooper window("window");
    app.AddChild(window);
    window.AddChild(layer);
    EXPECT_EQ(gain->Path(), ".app.window.layer.gain");
    EXPECT_EQ(gain->Looper(), &window);
    EXPECT_EQ(gain->GetLock(), window.GetLock());
    EXPECT_THAT(riff->Children(), ElementsAre(tempo, title));
}

TEST_F(NodeTree, ASubtreeBuiltFromTheLeavesUpHasItsPathsReadyInALooper)
{
    DNode strip("strip");
    const DFloatNode* pan = strip.MakeChild<DNode>("eq")->MakeChild<DFloatNode>("pan", 0.0f);
    DNode bay("bay");
    // Reading the path here, before the strip is moved, makes sure that a path already worked out
    // is renewed by the move.
    EXPECT_EQ(pan->Path(), ".strip.eq.pan");
    bay.AddChild(strip);
    EXPECT_EQ(pan->Path(), ".bay.strip.eq.pan");

    layer->AddChild(bay);
    std::string_view path;
    // Attaching the subtree to a looper has prepared the paths, so reading one needs no memory.
    EXPECT_EQ(CountAllocations([&] { path = pan->Path(); }), 0u);
    EXPECT_EQ(path, ".app.lb.riff.layer.bay.strip.eq.pan");
}

TEST_F(NodeTree, ObserversOfEveryAncestorHearOfANewNode)
{
    app.AddObserver(&recorder);
    // Observing riff a second time adds nothing: two notices arrive, one through app and one
    // through riff. Both are the same message object.
    riff->AddObserver(&recorder);
    riff->AddObserver(&recorder);
    DNode* added = layer->MakeChild<DNode>("pan");

    const auto notices = recorder.Messages(kMsgValueChanged);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0], notices[1]);
    EXPECT_EQ(notices[0]->GetNode(kKeyNodeAdded), added);
}

TEST_F(NodeTree, SavedValuesComeBackInACloneAtAnotherPath)
{
    riff->MakeChild<DAliasNode>("current", layer);
    // Cloned before the values change, so the copy still holds the old ones and shows whether the
    // saved message really reaches it.
    DNode* copy = app.AdoptChild(riff->Clone());
    tempo->SetValue(int64_t{1} << 40);
    gain->SetValue(0.25f);
    title->Clear();

    const DMessagePtr saved = MakeMessage(kMsgReadMeta);
    riff->WriteMeta(saved);
    // The three entries are those of tempo, gain and title; the alias saves nothing.
    EXPECT_EQ(saved->Items().size(), 3u);
    // Rewrites the keys in the message to the path of the copy. The copy itself does not change
    // until the message is sent to it.
    saved->ReplaceKeyPrefix(riff->Path(), copy->Path());
    EXPECT_EQ(copy->FindNode<DStringNode>("title")->Value(), "Intro");
    app.SendMessage(copy, saved);

    EXPECT_EQ(copy->FindNode<DIntNode>("tempo")->Value(), int64_t{1} << 40);
    EXPECT_EQ(copy->FindNode<DFloatNode>("layer.gain")->GetValue(), 0.25f);
    EXPECT_EQ(copy->FindNode<DStringNode>("title")->Value(), "");
    // The clone's alias still points at the original layer, not at the layer cloned along with it.
    EXPECT_EQ(copy->FindNode<DAliasNode>("current")->GetTarget(), layer);
}

TEST_F(NodeTree, ValueNodesTellOnlyOfRealChanges)
{
    for (DNode* node : std::initializer_list<DNode*>{tempo, gain, title})
        node->AddObserver(&recorder);
    // None of these is a change: equal values, a NaN, and a state whose key belongs to another
    // node.
    tempo->SetValue(120);
    gain->SetValue(0.5f);
    gain->SetValue(std::numeric_limits<float>::quiet_NaN());
    title->SetValue("Intro");
    riff->ReadState(MakeMessage(kMsgReadState, {{".app.lb.other.tempo", 1}}));
    EXPECT_EQ(recorder.Count(), 0u);

    // Two changes in a row give two notices, each with its own value; they are not merged into the
    // latest.
    tempo->SetValue(90);
    tempo->SetValue(91);
    gain->SetValue(1);
    title->Clear();
    const auto notices = recorder.Messages(kMsgValueChanged);
    ASSERT_EQ(notices.size(), 4u);
    EXPECT_EQ(notices[0]->FindInt64(".app.lb.riff.tempo"), 90);
    EXPECT_EQ(notices[1]->FindInt64(".app.lb.riff.tempo"), 91);
    EXPECT_EQ(notices[2]->FindFloat(".app.lb.riff.layer.gain"), 1.0f);
    EXPECT_EQ(notices[3]->FindString(".app.lb.riff.title"), "");
}

TEST_F(NodeTree, SteadyNoticesAndLookUpsAllocateNothing)
{
    // Makes the notices queue up, so that the count covers sending as well as handling.
    app.SetDrivenExternally(true);
    Listener listener("listener");
    int heard = 0;
    listener.onChange = [&] { ++heard; };
    gain->AddObserver(&listener);
    const auto block = [&] {
        // Adding 1 makes every step a real change. The values run from 0.5 to 4000.5, which a
        // float holds exactly, so no step is lost to rounding.
        for (int step = 0; step < 8; ++step)
            riff->FindNode<DFloatNode>(".app.lb.riff.layer.gain")->SetValue(gain->GetValue() + 1);
        app.ProcessMessages();
    };

    // The first block may allocate while storage is set up, and has to run before the measured
    // ones. With the 499 that follow, 500 blocks of 8 steps make the 4000 notices expected below.
    EXPECT_GT(CountAllocations(block), 0u);
    EXPECT_EQ(CountAllocations([&] {
                  for (int count = 0; count < 499; ++count)
                      block();
              }),
              0u);
    EXPECT_EQ(heard, 4000);
}

TEST_F(NodeTree, AnAliasAnnouncesEachNewTargetAndForgetsADeadOne)
{
    auto* alias = app.MakeChild<DAliasNode>("alias", riff);
    alias->AddObserver(&recorder);
    // Neither setting the same target again nor reading a state without the alias's key counts as
    // a change.
    alias->SetTarget(riff);
    alias->ReadState(MakeMessage());
    EXPECT_EQ(recorder.Count(), 0u);

    alias->ReadState(MakeMessage(kMsgReadState, {{".app.alias", layer}}));
    EXPECT_EQ(recorder.Last(kMsgValueChanged)->GetNode(".app.alias"), layer);

    riff->DestroyChild(layer);
    EXPECT_EQ(alias->GetTarget(), nullptr);
    // The death of the target and this call together give one notice, not two. That notice still
    // carries the alias's key, although there is no node to name.
    alias->SetTarget(nullptr);
    ASSERT_EQ(recorder.Count(), 2u);
    EXPECT_TRUE(recorder.Last(kMsgValueChanged)->Has(".app.alias"));
}

TEST_F(NodeTree, ObserversMayComeGoAndDieWhileANoticeGoesOut)
{
    std::string heard;
    Listener first("first"), last("last"), late("late");
    auto doomed = std::make_unique<Listener>("doomed");
    // During its own notice, the first observer leaves, adds another and destroys one still
    // waiting. The destroyed one must be skipped, the new one must not hear this notice, and the
    // last one must still get it.
    first.onChange = [&] {
        heard += "first ";
        tempo->RemoveObserver(&first);
        tempo->AddObserver(&late);
        doomed.reset();
    };
    doomed->onChange = [&] { heard += "doomed "; };
    last.onChange = [&] { heard += "last "; };
    late.onChange = [&] { heard += "late "; };
    for (DNode* observer : {&first, doomed.get(), &last})
        tempo->AddObserver(observer);

    tempo->SetValue(1);
    EXPECT_EQ(heard, "first last ");

    // Now the sender dies in the middle of its notice. The late observer comes after this one, so
    // it hears nothing, and its link to tempo is gone.
    last.onChange = [&] { riff->DestroyChild(tempo); };
    tempo->SetValue(2);
    EXPECT_EQ(heard, "first last ");
    EXPECT_TRUE(late.Targets().empty());
}

TEST_F(NodeTree, DetachTakesTheSubtreeApartAndSilencesIt)
{
    Listener ofRiff("ofRiff"), ofGain("ofGain");
    riff->AddObserver(&ofRiff);
    gain->AddObserver(&ofGain);
    app.AddObserver(riff);

    // With false, riff's own observers are not told, while those of the nodes below are. The nodes
    // are unlinked but not destroyed, so gain can still be used below.
    riff->Detach(false);
    EXPECT_TRUE(ofRiff.removed.empty());
    EXPECT_THAT(ofGain.removed, ElementsAre(gain));
    EXPECT_EQ(riff->ChildCount() + layer->ChildCount(), 0u);
    EXPECT_FALSE(riff->HasObservers() || app.HasObservers());

    // A detached node takes no new observers and ignores messages, so its value stays at 0.5.
    gain->AddObserver(&ofGain);
    EXPECT_TRUE(ofGain.Targets().empty());
    app.SendMessage(gain, MakeMessage(kMsgReadState, {{gain->Path(), 1.0}}));
    EXPECT_EQ(gain->GetValue(), 0.5f);

    recorder.Detach();
    app.SendMessage(&recorder, MakeMessage());
    EXPECT_EQ(recorder.Count(), 0u);
}

TEST_F(NodeTree, AnObserverOnARunningLoopHearsOfADeadTargetThere)
{
    app.SetDrivenExternally(true);
    auto* listener = app.MakeChild<Listener>("listener");
    gain->AddObserver(listener);
    // The listener belongs to the looper, so the news waits in the queue and arrives when gain no
    // longer exists. The hook may compare the pointer but not follow it.
    layer->DestroyChild(gain);
    EXPECT_TRUE(listener->removed.empty());
    app.ProcessMessages();
    EXPECT_THAT(listener->removed, ElementsAre(gain));
}

TEST_F(NodeTree, ADestroyedNodeLeavesNoLinkBehind)
{
    // Declared outside the block so that it outlives its parent, whose destructor must clear the
    // orphan's links to it.
    DNode orphan("orphan");
    {
        // Takes part in every kind of link at once: child, parent, observed and observer. The end
        // of the block has to cut them all.
        DLooper passing("passing");
        riff->AddChild(passing);
        passing.AddChild(orphan);
        passing.AddObserver(&recorder);
        tempo->AddObserver(&passing);
    }
    EXPECT_EQ(riff->FindChild("passing"), nullptr);
    EXPECT_EQ(orphan.Parent(), nullptr);
    EXPECT_EQ(orphan.Looper(), nullptr);
    EXPECT_TRUE(recorder.Targets().empty());
    EXPECT_FALSE(tempo->HasObservers());
}

TEST_F(NodeTree, ACommandIsAcknowledgedToItsButtonUnlessItDestroyedIt)
{
    auto* target = app.MakeChild<Listener>("target");
    // A command message without a command gets no acknowledgement, even though it names a button.
    app.SendMessage(target, MakeMessage(kMsgCommand, {{kKeyCommandButton, &recorder}}));
    EXPECT_EQ(recorder.Count(), 0u);
    app.SendMessage(target, MakeCommand("save", {{kKeyCommandButton, &recorder}}));
    EXPECT_THAT(recorder.Commands(), ElementsAre("ack"));

    app.SetDrivenExternally(true);
    auto button = std::make_unique<DNode>("button");
    // The command destroys the very button that asked for it, so nothing may be queued for it
    // afterwards. The looper is driven externally so that a stray message would stay in the queue
    // and be counted.
    target->onChange = [&] { button.reset(); };
    target->Handle(MakeCommand("close", {{kKeyCommandButton, button.get()}}));
    EXPECT_EQ(app.QueuedMessageCount(), 0u);
}

TEST_F(NodeTree, EnablingGoesDownAndModificationsGoUp)
{
    struct Root : DNode {
        using DNode::DNode;
        // Stops the report at the top of the tree and keeps the path, which arrives as gain gave
        // it.
        void MarkModified(const std::string& path) override { modified = path; }
        std::string modified;
    } root("root");
    root.AddChild(riff);

    root.SetEnabled(true);
    gain->MarkModified(gain->Path());
    EXPECT_TRUE(gain->IsEnabled());
    EXPECT_EQ(root.modified, ".root.riff.layer.gain");
}

} // namespace
} // namespace marrowfen::test
