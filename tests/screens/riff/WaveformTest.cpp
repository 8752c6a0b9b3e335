/*
 * Tests the analysis of layer files and the two views that build on it: the waveform and the
 * envelope editor drawn over it. Layer files are written to scratch folders and measured block by
 * block. The envelope tests share a transport and an automation node, which an editor changes
 * through mouse strokes. In a view 40 wide and 10 high, a point's x picks the time and its y the
 * value, with 1 at the top and 0 at the bottom.
 */
#include "engine/transport/DControlAutoFloatNode.h"
#include "engine/transport/DTransportNode.h"
#include "foundation/files/DPath.h"
#include "screens/riff/DBarGraphAutomationView.h"
#include "screens/riff/DWaveformView.h"
#include "support/TestEnvironment.h"
#include "support/foundation/WaitUntil.h"
#include "support/windowing/ViewFixture.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

using Entry = DAudioFileAnalysisLooper::Entry;
using testing::FloatNear;
using testing::Pointwise;

// The name's extension picks the format, so it must be one that LayerFormat knows. The same
// samples go into both channels.
std::string WriteLayer(const std::string& name, const std::vector<float>& samples)
{
    const std::string path = MakeScratchFolder() + "/" + name;
    const LayerFormat format = *LayerFormat::OfFile(path);
    std::string bytes(samples.size() * format.FrameSize(), 0);
    format.Encode(samples.data(), samples.data(), static_cast<int>(samples.size()), bytes.data());
    WriteFile(path, bytes);
    return path;
}

// Measures blocks of 256 samples and counts positions from 5000. The wait covers unreadable files
// too: the analysis has to finish with no entries instead of running on.
std::vector<Entry> Analyse(const std::string& path)
{
    DAudioFileAnalysisLooper analysis(path, 256, 5000);
    analysis.Run();
    EXPECT_TRUE(WaitUntil([&] { return analysis.IsFinished(); }));
    std::vector<Entry> entries;
    analysis.CollectEntries(entries);
    return entries;
}

TEST(FileAnalysis, MeasuresEachBlockOfEveryKindOfFile)
{
    // 1000 samples give three full blocks and one of 232. Block 1 is silent, and the short last
    // block must measure as loud as the first, not be diluted by its missing samples.
    std::vector<float> samples(1000, 0.25f);
    std::fill_n(samples.begin() + 256, 256, 0.0f);
    for (const char* name : {"take.psi", "take.psf", "take.paf"}) {
        const std::vector<Entry> entries = Analyse(WriteLayer(name, samples));
        ASSERT_EQ(entries.size(), 4u) << name;
        EXPECT_EQ(entries[3].position, 5000 + 768);
        EXPECT_NEAR(entries[0].level, -6.02, 0.01) << name;
        EXPECT_EQ(entries[1].level, DAudioFileAnalysisLooper::kSilenceDecibels);
        EXPECT_NEAR(entries[3].level, -6.02, 0.01) << name;
    }
}

TEST(FileAnalysis, FindsNothingInWhatIsNoLayer)
{
    const std::string folder = MakeScratchFolder() + "/";
    WriteFile(folder + "notes.txt", std::string(4000, 'x'));
    WriteFile(folder + "damaged.wv", std::string(4000, 'x'));
    for (const char* name : {"missing.psi", "notes.txt", "damaged.wv"})
        EXPECT_TRUE(Analyse(folder + name).empty()) << name;
}

/// A riff of one bar, whose eight breakpoints are five units wide.
class Envelope : public ViewFixture {
protected:
    Envelope()
    {
        mApp.AddChild(mTransport);
        mApp.AddChild(mNode);
        mTransport.SetLength(1);
        mNode.Watch(&mNode, &mTransport);
    }

    DBarGraphAutomationView& AddEditor(DView& parent)
    {
        auto* editor = parent.AddView(std::make_unique<DBarGraphAutomationView>("Automation", DRect{0, 0, 40, 10}));
        editor->SetTarget(&mNode);
        return *editor;
    }

    void ExpectValues(const std::vector<float>& expected)
    {
        DTimeValueList list;
        mNode.GetAutomation(list);
        std::vector<float> values;
        for (const auto& point : list.Points())
            values.push_back(point.value);
        EXPECT_THAT(values, Pointwise(FloatNear(0.001f), expected));
    }

    DTransportNode mTransport{"tp", 44100, true, kMaximumBars};
    DControlAutoFloatNode mNode{"Automation", 0, 1, 1, ""};
};

TEST_F(Envelope, AStrokeLeavesARampAndTheSecondaryButtonTrimsOneBar)
{
    mWindow->RootView().Background() = {.drawn = true, .color = {0, 0, 0, 255}};
    AddEditor(mWindow->RootView());
    ExpectValues({1, 1, 1, 1, 1, 1, 1, 1});

    // x = 27 is breakpoint 5 and y = 2 gives 0.8. The move to x = 45 is outside and leaves points
    // 6 and 7 alone. The last move reaches point 1 with y = 25, held at 0, and the points between
    // are filled in as a ramp: 0.2, 0.4, 0.6.
    Press({27, 2});
    Move({45, 5});
    Move({7, 25});
    Release({7, 25});
    ExpectValues({1, 0, 0.2f, 0.4f, 0.6f, 0.8f, 1, 1});

    // The secondary button stays with the breakpoint it was pressed on: x = 17 is point 3, and y =
    // 4 sets it to 0.6 although the pointer is over point 7 by then.
    Press({17, 8}, kSecondaryButton);
    Move({37, 4}, kSecondaryButton);
    Release({37, 4}, kSecondaryButton);
    // A move with no button held must change nothing.
    Move({2, 5}, 0);
    ExpectValues({1, 0, 0.2f, 0.6f, 0.6f, 0.8f, 1, 1});
    // At 0.6 the bar's top is at y = 4, between the two samples.
    EXPECT_GT(ColorAt({17, 4.5f}).red, ColorAt({17, 3.5f}).red);
}

TEST_F(Envelope, ALongRiffIsDrawnAsALine)
{
    DBarGraphAutomationView& editor = AddEditor(mWindow->RootView());
    // Eight bars is the shortest length here that is drawn as a line. The target is set again
    // after each change of length.
    for (const int64_t bars : {8, 7}) {
        mTransport.SetLength(bars);
        editor.SetTarget(&mNode);
        EXPECT_EQ(editor.IsLineMode(), bars == 8);
    }
}

TEST_F(Envelope, ASongLongLayerIsShownAndEditedThroughAMovingWindow)
{
    mTransport.SetLength(400);
    mTransport.SetLengthFixed(true);
    // Only a late second sounds, beyond what an image with a column for each block could hold.
    constexpr int64_t kLate = 9'000'000;
    std::vector<float> samples(kLate + 44100);
    std::fill(samples.begin() + kLate, samples.end(), 0.5f);
    const std::string file = WriteLayer("take.psi", samples);

    auto* waveform =
        mWindow->AddView(std::make_unique<DWaveformView>("waveform", DRect{0, 0, 40, 10}, file, 0, nullptr));
    AddEditor(*waveform);
    waveform->Hide();
    waveform->SetTarget(&mNode);
    waveform->Show();
    // This is less than half a window from the start, so the window stays at 0 instead of
    // beginning before the song.
    mTransport.SetSamplePosition(100'000);
    Tick();
    EXPECT_EQ(waveform->VisibleStart(), 0);
    EXPECT_EQ(waveform->VisibleEnd(), 705'600);

    mTransport.SetSamplePosition(kLate);
    // The comma operator ticks the view on each poll before asking whether it is done.
    ASSERT_TRUE(WaitUntil([&] { return Tick(), !waveform->IsAnalysing(); }));
    // The window is 705,600 samples long and now centred on the playhead, so kLate falls at x =
    // 20: sound to its right, silence to its left.
    EXPECT_EQ(waveform->VisibleStart(), kLate - 352'800);
    EXPECT_GT(ColorAt({21, 5}).blue, ColorAt({21, 5}).red + 60);
    EXPECT_LT(ColorAt({19, 5}).blue, ColorAt({19, 5}).red + 60);
    EXPECT_TRUE(DPath::Delete(file)) << "the file is closed once it is analysed";

    // y = 7 of 10 gives the value 0.3, at the time in the middle of the window.
    Click({20, 7});
    EXPECT_NEAR(mNode.AutomationValueAt(mTransport.SamplesToTicks(kLate)), 0.3f, 0.001f);
}

TEST_F(Envelope, ALayerFileThatCannotBeOpenedYetIsAnalysedOnceItCan)
{
    const std::string file = MakeScratchFolder() + "/take.psi";
    // A folder with the layer's name stands in the way, so the path exists but cannot be read as a
    // file.
    ASSERT_TRUE(DPath::CreateFolder(file));
    auto* waveform =
        mWindow->AddView(std::make_unique<DWaveformView>("waveform", DRect{0, 0, 40, 10}, file, 0, nullptr));
    waveform->Hide();
    waveform->SetTarget(&mNode);
    waveform->Show();
    Tick();
    EXPECT_FALSE(waveform->IsAnalysing());

    ASSERT_TRUE(DPath::Delete(file));
    WriteFile(file, ReadFile(WriteLayer("loud.psi", std::vector<float>(mTransport.LengthInSamples(), 0.5f))));
    // No new target is set: the ticks alone must make the view try the file again.
    EXPECT_TRUE(WaitUntil([&] { return Tick(), ColorAt({20, 5}).blue > ColorAt({20, 5}).red + 60; }));
}

} // namespace
} // namespace marrowfen::test
