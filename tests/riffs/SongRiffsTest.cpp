#include "support/foundation/CountAllocations.h"
#include "support/riffs/RecorderRig.h"
#include "support/riffs/SongRig.h"

#include <gtest/gtest.h>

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
    // Reading them frees some hundred texts that it parses; the values themselves were some four hundred more.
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

} // namespace
} // namespace marrowfen::test
