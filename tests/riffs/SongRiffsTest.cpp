#include "foundation/AudioThreadRules.h"
#include "foundation/ScopeGuard.h"
#include "riffs/recorder/DRiffRecorderBay.h"
#include "support/foundation/CountAllocations.h"
#include "support/riffs/RecorderRig.h"
#include "support/riffs/SongRig.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>
#include <thread>

namespace marrowfen::test {
namespace {

TEST(SongRiffs, ASongReadBackWritesTheSameAndSoundsTheSame)
{
    SongRig rig;
    DRiffBay &a = rig.NewRiff("riff1"), &b = rig.NewRiff("riff2", {173000, 7, 8, 1});
    rig.Record(a, StereoSignal::Noise(a.GetTransport()->LengthInSamples()));
    rig.Record(b, StereoSignal::Noise(b.GetTransport()->LengthInSamples(), 0.3f, 2));
    a.LeadInNode().SetValue("riff2"); // Which comes after it when the song is opened.
    rig.Arrange({&b, &a, &b});

    const auto save = [&] {
        const DMessagePtr values = MakeMessage(kMsgReadMeta);
        for (DRiffBay* riff : rig.switcher.GetRiffs())
            values->MergeFrom(RiffRig::SavedValues(*riff, riff->Path()));
        rig.switcher.WriteMeta(values);
        return values;
    };
    const auto play = [&] {
        rig.song.SetMode(kModePlay);
        const StereoSignal heard = rig.Render(rig.Playlist().End());
        rig.Stop();
        return heard;
    };
    const StereoSignal before = play();
    const DMessagePtr saved = save();

    rig.switcher.RemoveAllRiffs();
    rig.Settle();
    EXPECT_EQ(rig.switcher.UpdateSongLength(), 0);
    for (const char* name : {"riff1", "riff2"})
        rig.switcher.PostAddRiff(rig.MakeRiff(name), saved);
    rig.Send(saved);
    rig.RunBlocks(2);

    // A layer that was read writes an empty envelope, where a new one writes none.
    const DMessagePtr again = save();
    for (DRiffBay* riff : rig.switcher.GetRiffs()) {
        const std::string envelope = riff->Path() + ".layer0.AutoGain.Automation.autokeyvalue";
        EXPECT_EQ(again->StringOr(envelope, "[[]|[]]"), "[[]|[]]");
        again->RemoveItem(envelope);
    }
    EXPECT_EQ(again->ToMetaText(), saved->ToMetaText());
    EXPECT_GT(before.Peak(), 0.1f);
    EXPECT_EQ(FirstDifference(play(), before, 1e-4f), -1);
}

size_t CountNodes(const DNode& node)
{
    size_t count = 1;
    for (const DNode* child : node.Children())
        count += CountNodes(*child);
    return count;
}

// A riff joins the song on the audio thread, as a song is opened. Each of its thousands of nodes had its path built
// there in two buffers and its children listed in a third, and the audio thread freed those, and then the riff's saved
// values, which the loader had built.
TEST(SongRiffs, AJoiningRiffLeavesTheAudioThreadLittleToFree)
{
    SongRig rig;
    DRiffBay& saved = rig.NewRiff("riff1");
    const DMessagePtr values = RiffRig::SavedValues(saved, saved.Path());
    const size_t nodes = CountNodes(saved);
    rig.switcher.RemoveAllRiffs();
    rig.Settle();

    const auto freesOfJoining = [&](const DMessagePtr& withValues) {
        rig.switcher.PostAddRiff(rig.MakeRiff("riff1"), withValues);
        const HeapUse use = CountHeapUse([&] { rig.PumpEngine(); });
        rig.switcher.RemoveAllRiffs();
        rig.Settle();
        return use.frees;
    };
    const size_t bare = freesOfJoining(MakeMessage(kMsgReadMeta));
    EXPECT_LT(bare, nodes / 4) << "of " << nodes << " nodes";
    // The values themselves were some four hundred, beside what reading them there let go of.
    EXPECT_LT(freesOfJoining(values), bare + 250) << "the saved values were freed there";
}

TEST(SongRiffs, ARemovedRiffLivesUntilItsObserversHaveHeard)
{
    SongRig rig;
    DRiffBay &a = rig.NewRiff("riff1"), &b = rig.NewRiff("riff2");
    rig.Arrange({&a, &b, &a});
    rig.switcher.AddObserver(&rig.App());
    rig.song.SetMode(kModePlay);
    rig.Render(40000); // The second riff is cued by now.

    const DNodeRef removed(&b);
    rig.switcher.PostRemoveRiff(&b, kLocalOrigin);
    rig.PumpEngine();
    EXPECT_NE(removed.Get<DRiffBay>(), nullptr);
    rig.Settle();
    EXPECT_EQ(rig.AppMessages().Last(kMsgRiffRemoved)->StringOr(kKeyRiffName), "riff2");
    rig.AppMessages().Clear();
    EXPECT_EQ(removed.Get<DRiffBay>(), nullptr);
    EXPECT_EQ(rig.Playlist().End(), 88200);

    rig.song.SetMode(kModePlay);
    rig.Render(88200);
    rig.switcher.PostRemoveRiff(&a, kLocalOrigin);
    rig.Settle();
    EXPECT_EQ(rig.switcher.GetCurrentRiff(), nullptr);
    EXPECT_EQ(rig.AppMessages().Commands(), DStringList{kCmdNewRiff});
}

size_t CountBays(const DBay& bay)
{
    size_t count = 1;
    for (const DBay* child : bay.ChildBays())
        count += CountBays(*child);
    return count;
}

/// A bay that tells where it was set up and attached to the engine's loop, and where it was taken apart.
class SetupWitness : public DBay {
public:
    SetupWitness() : DBay("witness") {}
    void Init(const DMessagePtr& settings) override
    {
        ++(DAudioTurn::IsActive() ? initsInAudioTurn : initsElsewhere);
        maxFrames = DEngineSettings::From(settings).maxFrames;
    }
    void Release() override { ++(DAudioTurn::IsActive() ? releasesInAudioTurn : releasesElsewhere); }
    void LooperChanged() override
    {
        if (Looper())
            ++(DAudioTurn::IsActive() ? attachesInAudioTurn : attachesElsewhere);
    }
    void ParentChanged(DNode*) override
    {
        if (!Parent())
            ++(DAudioTurn::IsActive() ? leavesInAudioTurn : leavesElsewhere);
    }

    int initsInAudioTurn = 0;
    int initsElsewhere = 0;
    int releasesInAudioTurn = 0;
    int releasesElsewhere = 0;
    int attachesInAudioTurn = 0;
    int attachesElsewhere = 0;
    int leavesInAudioTurn = 0;
    int leavesElsewhere = 0;
    int maxFrames = 0;
};

// A riff is some eight hundred bays and thousands of nodes, whose buffers, paths and notices took the audio thread two
// periods at 128 frames to make: a new riff broke the sound of the song that played.
TEST(SongRiffs, ARiffIsSetUpBeforeItJoinsThePlayingSong)
{
    SongRig rig(128);
    rig.Arrange({&rig.NewRiff("riff1")});
    rig.song.SetMode(kModePlay);
    rig.RunBlocks(4);

    const std::shared_ptr<DRiffBay> riff = rig.MakeRiff("riff2");
    SetupWitness witness;
    riff->AddBay(witness);
    rig.switcher.PostAddRiff(riff, nullptr);
    EXPECT_EQ(witness.initsElsewhere, 1);
    EXPECT_EQ(witness.attachesElsewhere, 1);
    EXPECT_EQ(witness.maxFrames, rig.BlockFrames());

    const size_t bays = CountBays(*riff);
    const HeapUse joining = CountHeapUse([&] { rig.PumpEngine(); });
    ASSERT_EQ(rig.switcher.FindRiffByName("riff2"), riff.get());
    EXPECT_EQ(witness.initsInAudioTurn, 0);
    EXPECT_EQ(witness.attachesInAudioTurn, 0);
    // Making a bay's buffers, or a node's path and notices, takes at least one each.
    EXPECT_LT(joining.allocations, bays);
    EXPECT_EQ(witness.Path(), rig.switcher.GetParentBay()->Path() + ".riff2.witness");
    EXPECT_EQ(witness.Looper(), rig.switcher.Looper());
    rig.Settle();
    rig.RunBlocks(4);
    rig.switcher.PostRemoveRiff(riff.get(), kLocalOrigin);
    rig.Settle();
    riff->RemoveBay(&witness);
}

// A copied riff, or one opened from another song, read its thousands of saved values in the audio turn that linked it
// in: milliseconds on a riff of many layers, while the song played on.
TEST(SongRiffs, ARiffReadsItsSavedValuesBeforeItJoinsThePlayingSong)
{
    SongRig rig(128);
    DRiffBay& model = rig.NewRiff("riff1");
    rig.Record(model, StereoSignal::Noise(model.GetTransport()->LengthInSamples()));
    model.SetTitle("Chorus");
    rig.Arrange({&model});
    rig.song.SetMode(kModePlay);
    rig.RunBlocks(4);

    const auto joining = [&](const std::shared_ptr<DRiffBay>& riff, const DMessagePtr& values) {
        rig.switcher.PostRiffMessage(riff, values);
        return CountHeapUse([&] { rig.PumpEngine(); });
    };
    const HeapUse bare = joining(rig.MakeRiff("riff2"), MakeMessage(kMsgReadMeta));
    const std::shared_ptr<DRiffBay> copy = rig.MakeRiff("riff3");
    const DMessagePtr values = RiffRig::SavedValues(model, rig.switcher.GetParentBay()->Path() + ".riff3");
    const size_t queued = rig.switcher.Looper()->QueuedMessageCount();
    rig.switcher.PostRiffMessage(copy, values);
    // Only the riff itself, and not the notices of its values to its own nodes.
    EXPECT_EQ(rig.switcher.Looper()->QueuedMessageCount(), queued + 1);
    EXPECT_EQ(copy->GetTitle(), "Chorus");
    EXPECT_EQ(copy->GetRecorder()->CountActiveLayers(), 1u);
    const HeapUse copying = CountHeapUse([&] { rig.PumpEngine(); });
    ASSERT_EQ(rig.switcher.FindRiffByName("riff3"), copy.get());
    // Reading the values, and handling their notices, made some four hundred texts and lists there.
    EXPECT_LT(copying.allocations, bare.allocations + 20) << "against " << bare.allocations;
    EXPECT_LT(copying.frees, bare.frees + 20) << "against " << bare.frees;
    rig.Settle();
}

// Detaching a riff's thousands of nodes and releasing its eight hundred bays took the audio thread several periods: a
// riff deleted while the song played broke its sound.
TEST(SongRiffs, ADeletedRiffIsTakenApartAwayFromTheAudioThread)
{
    SongRig rig(128);
    rig.switcher.AddObserver(&rig.App());
    const std::shared_ptr<DRiffBay> riff = rig.MakeRiff("riff2");
    SetupWitness witness;
    riff->AddBay(witness);
    rig.switcher.PostAddRiff(riff, nullptr);
    rig.Settle();
    rig.Arrange({&rig.NewRiff("riff1"), riff.get()});
    rig.song.SetMode(kModePlay);
    rig.RunBlocks(4);

    const size_t bays = CountBays(*riff);
    rig.switcher.PostRemoveRiff(riff.get(), kLocalOrigin);
    const HeapUse removing = CountHeapUse([&] { rig.PumpEngine(); });
    EXPECT_EQ(rig.switcher.FindRiffByName("riff2"), nullptr);
    EXPECT_EQ(rig.switcher.GetParentBay()->FindChild("riff2"), nullptr);
    EXPECT_EQ(witness.leavesInAudioTurn, 0);
    EXPECT_EQ(witness.releasesInAudioTurn, 0);
    // Releasing a bay, or telling a node's observers that it goes, takes at least one each.
    EXPECT_LT(removing.frees + removing.allocations, bays / 2) << "of " << bays << " bays";

    rig.RunBlocks(2);
    rig.Settle();
    EXPECT_EQ(witness.leavesElsewhere, 1);
    EXPECT_EQ(witness.releasesElsewhere, 1);
    EXPECT_TRUE(witness.IsDetaching());
    riff->RemoveBay(&witness);
}

// What was sent to a riff's nodes before its deletion, and after it on the engine's thread, is handled or dropped, and
// none of it outlives the riff: some of it is handled while the main thread takes the riff apart.
TEST(SongRiffs, ARiffDeletedWithMessagesQueuedForItLeavesNothingBehind)
{
    SongRig rig(128);
    rig.switcher.AddObserver(&rig.App());
    DRiffBay& riff = rig.NewRiff("riff2");
    rig.Arrange({&rig.NewRiff("riff1"), &riff});
    rig.song.SetMode(kModePlay);
    rig.RunBlocks(4);

    const auto held = std::make_shared<int>(0);
    DTransportNode& transport = *riff.GetTransport();
    const auto sendToTheRiff = [&](int count) {
        for (int round = 0; round < count; ++round) {
            transport.Post([&transport, held] { transport.SetTempo(100000); });
            riff.SendMessage(&transport, MakeMessage(kMsgReadState, {{transport.Path() + ".tempo", int64_t{90000}}}));
        }
    };
    sendToTheRiff(10);
    const DNodeRef removed(&riff);
    rig.switcher.PostRemoveRiff(&riff, kLocalOrigin);
    sendToTheRiff(10);
    rig.PumpEngine();
    sendToTheRiff(500);
    rig.SetPumpsApp(false);
    {
        const std::jthread mainThread([&] { rig.PumpApp(); });
        rig.PumpEngine();
    }
    rig.SetPumpsApp(true);
    rig.RunBlocks(2);
    rig.Settle();
    rig.AppMessages().Clear();
    EXPECT_EQ(removed.Get(), nullptr);
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(rig.switcher.GetRiffCount(), 1u);
    rig.RunBlocks(4);
}

TEST(SongRiffs, AnotherThreadEmptiesTheSongWhileItPlays)
{
    SongRig rig;
    rig.Arrange({&rig.NewRiff("riff1"), &rig.NewRiff("riff2")});
    rig.NewSongLayers();
    rig.song.SetMode(kModePlay);
    rig.RunBlocks();

    std::atomic<int> riffsLeft = -1;
    std::jthread loader([&] {
        rig.switcher.RemoveAllRiffs();
        riffsLeft = static_cast<int>(rig.switcher.GetRiffCount());
    });
    EXPECT_TRUE(rig.RunUntil([&] { return riffsLeft >= 0; }));
    EXPECT_EQ(riffsLeft, 0);
    EXPECT_EQ(rig.switcher.GetSongLayersRiff(), nullptr);
}

TEST(SongRiffs, TitlesStayUnique)
{
    SongRig rig;
    DRiffBay &first = rig.NewRiff("riff1"), &second = rig.NewRiff("riff2");
    const std::pair<const char*, const char*> cases[] = {{"Verse", "Verse(1)"},
                                                         {"Verse(9)", "Verse(10)"},
                                                         {"Verse()", "Verse(1)"},
                                                         {"Verse(007)", "Verse(8)"},
                                                         {"(5)", "(5)(1)"},
                                                         {"123)", "123)(1)"},
                                                         // A copy is no longer than the longest title.
                                                         {"abcdefghijklm", "abcdefghij(1)"},
                                                         {"abcdefghi(99)", "abcdefgh(100)"},
                                                         {"abcdefghi\xc3\xa9", "abcdefghi(1)"}};
    for (const auto& [title, unique] : cases) {
        first.SetTitle(title);
        second.SetTitle("typed a moment before");
        second.SetTitle(title);
        rig.Settle();
        EXPECT_EQ(second.GetTitle(), unique);
    }
}

// A song file or a server may hold a title of a megabyte, which every paint of the song would measure.
TEST(SongRiffs, ATitleFromOutsideKeepsWhatTheBrickShows)
{
    SongRig rig;
    DRiffBay& riff = rig.NewRiff("riff1");
    const DMessagePtr values = MakeMessage(kMsgReadMeta);
    values->SetString(riff.Path() + ".title", "Verse\xC3\xA9\xC3\xA9\xC3\xA9x\xC3\xA9" + std::string(1 << 20, 'x'));
    riff.ReadMeta(values);
    EXPECT_EQ(riff.GetTitle(), "Verse\xC3\xA9\xC3\xA9\xC3\xA9x");
}

TEST(SongRiffs, ASongOfMixedMetersIsMeasuredInACommonOneAndNeverCutShort)
{
    const struct {
        SongRig::Shape first, second;
        std::array<int64_t, 3> meter;
    } cases[] = {{{120000, 4, 4, 2}, {120000, 4, 4, 2}, {4, 4, 4}},
                 {{120000, 4, 4, 2}, {120000, 3, 4, 1}, {1, 8, 22}},
                 {{120000, 3, 4, 4}, {90000, 6, 8, 2}, {3, 4, 6}},
                 {{120000, 7, 16, 1}, {120000, 4, 4, 1}, {1, 16, 23}}};
    for (const auto& [first, second, expected] : cases) {
        SongRig rig;
        rig.Arrange({&rig.NewRiff("riff1", first), &rig.NewRiff("riff2", second)});
        std::array<int64_t, 3> meter{};
        rig.switcher.GetSongMeter(meter[0], meter[1], meter[2]);
        EXPECT_EQ(meter, expected);
        EXPECT_EQ(rig.switcher.HasTempoChanges(), first.tempo != second.tempo);
        EXPECT_EQ(rig.song.GetLength(), (rig.Playlist().End() + 88199) / 88200);
    }
}

TEST(SongRiffs, AnotherMusiciansRiffStaysAsideAndIsTheirsToRecordFirst)
{
    SongRig rig;
    DRiffBay& mine = rig.NewRiff("riff1");
    const ScopedConnection session;
    const std::shared_ptr<DRiffBay> theirs = rig.MakeRiff("riff2");
    theirs->SetCreator("somebody else");
    rig.switcher.PostAddRiff(theirs, MakeMessage(kMsgData, {{kKeyClientId, 4711}}));
    rig.Settle();
    EXPECT_EQ(rig.switcher.GetCurrentRiff(), &mine);
    EXPECT_TRUE(theirs->IsSuspended());

    rig.switcher.PostSelectRiff(theirs.get());
    rig.Command(kCmdRecordToggle);
    EXPECT_TRUE(rig.loop.IsStopped());
    EXPECT_EQ(rig.AppMessages().Last(kMsgShowMessage)->StringOr(kKeyTitle), "Riff Locked");
}

size_t CountOpenFiles()
{
    const std::filesystem::directory_iterator files("/proc/self/fd");
    return static_cast<size_t>(std::distance(begin(files), end(files)));
}

// Each riff kept a take file ready for every slot, and a song of some thousands of riffs ran out of files to open: its
// later layers were left out. The limit here leaves room for a few files a riff, and not for one a slot.
TEST(SongRiffs, ASongOfManyRiffsOpensWholeWithinTheLimitOfOpenFiles)
{
    constexpr int kRiffs = 30;
    SongRig rig;
    DRiffBay& model = rig.NewRiff("riff0");
    rig.Record(model, StereoSignal::Noise(model.GetTransport()->LengthInSamples(), 0.1f, 1));

    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    const ScopeGuard restore([limit] { setrlimit(RLIMIT_NOFILE, &limit); });
    rlimit lowered = limit;
    lowered.rlim_cur = CountOpenFiles() + 12 * kRiffs;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);

    std::vector<DRiffBay*> riffs;
    for (int number = 1; number <= kRiffs; ++number) {
        const std::string name = "riff" + std::to_string(number);
        std::shared_ptr<DRiffBay> riff = rig.MakeRiff(name);
        riffs.push_back(riff.get());
        const std::string path = rig.switcher.GetParentBay()->Path() + "." + name;
        rig.switcher.PostAddRiff(riff, RiffRig::SavedValues(model, path), /*shown=*/false);
        rig.Settle();
    }
    for (DRiffBay* riff : riffs) {
        SCOPED_TRACE(riff->Name());
        EXPECT_EQ(riff->GetRecorder()->CountActiveLayers(), 1u);
        EXPECT_TRUE(riff->GetRecorder()->TakeUnreadableLayers().empty());
    }
}

// A riff that is not chosen keeps one take file ready, so that a take begun in the very turn that chooses it, before
// the file loop could make another, needs no file made on the audio thread (which the watch reports) and loses nothing.
TEST(SongRiffs, ATakeBegunAsItsRiffIsChosenFindsItsFileReadyAndLandsWhole)
{
    SongRig rig;
    DRiffBay &a = rig.NewRiff("riff1"), &b = rig.NewRiff("riff2");
    const int64_t bar = b.GetTransport()->LengthInSamples();
    const StereoSignal take = StereoSignal::Noise(bar, 0.1f, 3);
    const auto playBack = [&] {
        rig.loop.SetMode(kModePlay);
        const StereoSignal heard = rig.Render(bar);
        rig.Stop();
        return heard;
    };
    rig.Record(b, take);
    const StereoSignal recordedAtLeisure = playBack();

    rig.SetInput(take);
    rig.HoldDrivenLoop(rig.FileLoop(), true);
    rig.switcher.PostSelectRiff(&a);
    rig.loop.SetMode(kModeRecord);
    rig.RunBlocks();
    rig.HoldDrivenLoop(rig.FileLoop(), false);
    rig.Render(bar);
    rig.Stop();

    EXPECT_EQ(a.GetRecorder()->CountActiveLayers(), 1u);
    EXPECT_GT(recordedAtLeisure.Peak(), 0.05f);
    EXPECT_EQ(FirstDifference(playBack(), recordedAtLeisure, 1e-4f), -1);
}

} // namespace
} // namespace marrowfen::test
