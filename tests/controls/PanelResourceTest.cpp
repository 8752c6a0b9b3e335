/*
 * Loads panel archives written on the spot and checks which entries become descriptions, control
 * frames and backdrops, and which are passed over. The images differ in width, so a wrong pick
 * shows up as a wrong number. Later tests cover the sharing of decoded frames, the errors for
 * damaged archives and, apart from any archive, the stepping of a frame range.
 */
#include "controls/DFrameRange.h"
#include "controls/DPanelZipResource.h"
#include "foundation/DException.h"
#include "support/TestEnvironment.h"
#include "support/controls/PanelZip.h"
#include "windowing/graphics/DBitmap.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::ThrowsMessage;

// The tests tell images apart by their widths.
std::string Image(int width)
{
    return MakeImage(width, 1, {});
}

int FrameWidth(DPanelResource& resource, int index, ImageKind kind, int frame)
{
    DBitmap bitmap;
    resource.LoadFrame(index, kind, frame, bitmap);
    return bitmap.Width();
}

TEST(PanelZipResource, ServesDescriptionsAndFramesInArchiveOrder)
{
    // Entry order matters: zz.png stands before aa.png and must stay frame 0, which sorting by
    // name would undo. The entry 7 has no extension and does not count as a frame, so its width of
    // 9 must not appear.
    const auto resource = DPanelZipResource::Load(WriteZip({{"backdrop.nfo", "\"tint\":7\n"},
                                                            {"Play.nfo", "\"Name\":\"Other\"\n\"boundsleft\":12\n"},
                                                            {"Play/mask/0001.png", Image(1)},
                                                            {"Play/visual/zz.png", Image(2)},
                                                            {"Play/visual/7", Image(9)},
                                                            {"Play/visual/aa.png", Image(3)},
                                                            {"Stop.nfo", ""},
                                                            {"Stop/special/only.png", Image(4)}}));
    // Descriptions are merged into the message they are given, so mine must survive both calls and
    // tint the second.
    const DMessagePtr merged = MakeMessage(kMsgData, {{"mine", 1}});
    resource->PanelDescription(merged);
    resource->ControlDescription(0, merged);
    // The name comes from the entry Play.nfo and wins over the Name written inside it, which is
    // why Other cannot be found below.
    EXPECT_EQ(merged->ToMetaText(), "\"Name\":\"Play\"\n\"boundsleft\":12\n\"mine\":1\n\"tint\":7\n");
    EXPECT_EQ(resource->ControlCount(), 2);
    EXPECT_EQ(resource->IndexOfControl("Stop"), 1);
    EXPECT_EQ(resource->IndexOfControl("Other"), kNoControl);

    EXPECT_EQ(resource->FrameCount(0, ImageKind::Special), 0);
    EXPECT_EQ(resource->FrameCount(0, ImageKind::Visual), 2);
    EXPECT_EQ(FrameWidth(*resource, 0, ImageKind::Mask, 0), 1);
    EXPECT_EQ(FrameWidth(*resource, 0, ImageKind::Visual, 0), 2);
    EXPECT_EQ(FrameWidth(*resource, 0, ImageKind::Visual, 1), 3);
    EXPECT_EQ(FrameWidth(*resource, 1, ImageKind::Special, 0), 4);
    EXPECT_THROW(resource->FrameCount(2, ImageKind::Visual), DException);
    EXPECT_THROW(FrameWidth(*resource, 0, ImageKind::Visual, 2), DException);
    EXPECT_THROW(resource->ControlDescription(kNoControl, merged), DException);

    DBitmap named;
    resource->LoadImage("Stop", named);
    // An unknown name leaves the bitmap as it was, still with the 4 loaded for Stop.
    resource->LoadImage("absent", named);
    EXPECT_EQ(named.Width(), 4);
}

TEST(PanelZipResource, NumbersItsBackdropsFromOne)
{
    const auto resource = DPanelZipResource::Load(WriteZip({{"backdrop.nfo", ""},
                                                            {"backdrop.png", Image(1)},
                                                            {"backdrop/visual.png", Image(9)},
                                                            {"backdrop/visual.jpg", Image(2)},
                                                            {"backdrop/visual/a.png", Image(3)},
                                                            {"backdrop/visual/b.png", Image(4)}}));
    std::vector<int> widths;
    // Runs one past both ends: numbers 0 and 5 have no picture and leave the fresh bitmap empty,
    // without throwing. Of the two files named visual, the jpg becomes number 2 and the png, 9
    // wide, is passed over.
    for (int number = 0; number <= 5; ++number) {
        DBitmap backdrop;
        resource->LoadBackdrop(backdrop, number);
        widths.push_back(backdrop.Width());
    }
    EXPECT_THAT(widths, ElementsAre(0, 1, 2, 3, 4, 0));
}

TEST(PanelZipResource, DecodesAFrameOnceForAllWhoAskUntilItIsReleased)
{
    const auto resource = DPanelZipResource::Load(WritePanelZip({{"Knob", {0, 0, 4, 4}}}));
    DBitmap first, cached, afterRelease;
    resource->LoadFrame(0, ImageKind::Visual, 1, first);
    EXPECT_EQ(resource->Frames(nullptr, 0, ImageKind::Visual), 3);
    EXPECT_EQ(resource->Frames(nullptr, 0, ImageKind::Special), 0);
    resource->LoadFrame(0, ImageKind::Visual, 1, cached);
    EXPECT_EQ(first.GetImage(), cached.GetImage());

    resource->ReleaseFrames(0, ImageKind::Visual);
    // Releasing frames of a control that does not exist is let through, whereas asking for their
    // count throws.
    resource->ReleaseFrames(5, ImageKind::Mask);
    resource->LoadFrame(0, ImageKind::Visual, 1, afterRelease);
    // The release ends the sharing, so the frame is decoded anew. Bitmaps handed out earlier keep
    // their image and stay usable.
    EXPECT_NE(first.GetImage(), afterRelease.GetImage());
    EXPECT_EQ(first.Width(), 4);
    EXPECT_EQ(afterRelease.Width(), 4);
}

TEST(PanelZipResource, NamesAFileThatIsMissingOrDamaged)
{
    // Four ways to fail: no file, an archive cut to 100 bytes, one without backdrop.nfo, and one
    // whose Play.nfo does not parse.
    const std::string cutShort = WritePanelZip({});
    WriteFile(cutShort, ReadFile(cutShort).substr(0, 100));
    for (const std::string& path : {MakeScratchFolder() + "/absent.zip", cutShort, WriteZip({{"Play.nfo", ""}}),
                                    WriteZip({{"backdrop.nfo", ""}, {"Play.nfo", "12 13"}})})
        EXPECT_THAT([&] { DPanelZipResource::Load(path); }, ThrowsMessage<DException>(HasSubstr(path)));
}

TEST(FrameRange, StopsWrapsOrTurnsAtItsEnds)
{
    const auto steps = [](DFrameRange range) {
        std::string frames;
        for (int step = 0; step < 7; ++step) {
            range.Advance();
            frames += std::to_string(range.Current()) + (range.IsFinished() ? "." : "");
        }
        return frames;
    };
    // Reaching 6 does not finish the range; the next Advance, which has nowhere to go, does. Hence
    // the first 6 has no dot.
    EXPECT_EQ(steps({3, 6, DFrameRange::Mode::Stop}), "4566.6.6.6.");
    EXPECT_EQ(steps({3, 6, DFrameRange::Mode::Wrap}), "4563456");
    EXPECT_EQ(steps({3, 6, DFrameRange::Mode::PingPong}), "4565434");
    // A single frame leaves no room to turn, so the range must stay at 0 rather than step outside.
    EXPECT_EQ(steps({0, 0, DFrameRange::Mode::PingPong}), "0000000");
}

} // namespace
} // namespace marrowfen::test
