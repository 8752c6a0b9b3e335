/*
 * Draws into small bitmaps in memory and reads their pixels back, so shapes, clips, pictures and
 * text can be compared with plain numbers instead of stored images. Inked reduces a surface to the
 * box around what was drawn, and MakePicture has the convert program write the picture files that
 * the bitmap tests load. Several tests scale their surface by 10, which makes the expected pixels
 * ten times the drawing coordinates. The last test leaves drawing aside and converts strings
 * between UTF-8 and UTF-16.
 */
#include "foundation/DException.h"
#include "foundation/files/ZipFiles.h"
#include "support/TestEnvironment.h"
#include "windowing/DPlatformString.h"
#include "windowing/graphics/DBitmapContext.h"
#include "windowing/graphics/DFont.h"

#include <gtest/gtest.h>

namespace marrowfen::test {
namespace {

// Also the colour in which a new surface fills, as several tests expect it without having set one.
constexpr DColor kRed{255, 0, 0, 255};
constexpr DColor kBlue{0, 0, 255, 255};
constexpr DColor kWhite{255, 255, 255, 255};

/// The smallest rectangle round the pixels that are at least half covered.
DRect Inked(const DBitmapContext& surface)
{
    // A pixel counts as a square of side 1, so a lone one at (3, 4) gives {3, 4, 1, 1}. If nothing
    // is inked, the result is the default rectangle.
    DRect inked;
    for (int y = 0; y < surface.Height(); ++y)
        for (int x = 0; x < surface.Width(); ++x)
            if (surface.GetPixel(x, y).alpha >= 128)
                inked = inked.Union({static_cast<float>(x), static_cast<float>(y), 1, 1});
    return inked;
}

/// 8 by 4 pixels, written by another program: red over blue on the left, white on the right.
std::string MakePicture(const std::string& name, const std::string& options = "")
{
    const std::string path = MakeScratchFolder() + "/" + name;
    // The options are joined to the path without a blank. A format such as "BMP3:" thus becomes
    // the path's prefix, while options that end in a plain word need a blank at their end. The
    // rectangles include both of their corners, so each covers 4 by 2 pixels.
    const auto result = RunCommand("convert -size 8x4 xc:white +antialias -fill red -draw 'rectangle 0,0 3,1' "
                                   "-fill blue -draw 'rectangle 0,2 3,3' " +
                                   options + path);
    EXPECT_EQ(result.status, 0) << result.output;
    return path;
}

TEST(Graphics, ShapesLandWhereTheScalePutsThem)
{
    const DBitmap picture(MakePicture("a.png"));
    using Draw = std::function<void(DGraphicsContext&)>;
    // Expected boxes are in pixels at a scale of 10. The line from x 2 to 6 at y 3 inks 10 to 60
    // across and 20 to 30 down, so its pen, one unit wide, lies to the left of and above the
    // points given.
    const std::pair<Draw, DRect> cases[] = {
        {[](auto& g) {
             g.FillRect({1, 2, 3, 4});
         },
         {10, 20, 30, 40}},
        {[](auto& g) {
             g.DrawLine({2, 3}, {6, 3});
         },
         {10, 20, 50, 10}},
        {[](auto& g) {
             g.AddRoundedRect({1, 1, 6, 4}, 1), g.FillPath();
         },
         {10, 10, 60, 40}},
        {[](auto& g) {
             // The outline is centred on the edge: half a unit, 5 pixels, is added on every side,
             // which turns 20 and 40 into 15 and 50.
             g.AddRoundedRect({2, 2, 4, 4}, 0), g.FillAndStrokePath();
         },
         {15, 15, 50, 50}},
        {[&](auto& g) { g.DrawBitmapAt(picture, 1, 2); }, {10, 20, 8, 4}},
        {[&](auto& g) {
             // Position and size are rounded separately: 0.4 and 0.5 become 0 and 1, 32.6 and 22.5
             // become 33 and 23. DrawBitmapAt above scales just the position and leaves the
             // picture at 8 by 4 pixels.
             g.DrawBitmapPart(picture, {0, 0, 8, 4}, {0.04f, 0.05f, 3.26f, 2.25f}, 0);
         },
         {0, 1, 33, 23}},
    };
    for (const auto& [draw, expected] : cases) {
        DBitmapContext surface(100, 100, nullptr, {10, 10});
        draw(surface);
        EXPECT_EQ(Inked(surface), expected)
            << Inked(surface).x << " " << Inked(surface).y << " " << Inked(surface).width;
    }
}

TEST(Graphics, ClipsOnlyNarrowAndPoppingRestoresThem)
{
    DBitmapContext surface(40, 40);
    // Nothing has been pushed yet, so this has to leave the basic state alone; the red fill at the
    // end of the test relies on it.
    surface.PopState();
    surface.PushState({.clip = true, .clipRect = {10, 10, 20, 20}});
    // The new clip is cut down to what it shares with the outer one: x from 20 to 30 and y from 10
    // to 30, although it asks for far more.
    surface.PushState({.clip = true, .clipRect = {20, 0, 100, 100}, .fillColor = kBlue});
    surface.FillRect({0, 0, 40, 40});
    EXPECT_EQ(Inked(surface), (DRect{20, 10, 10, 20}));
    EXPECT_EQ(surface.GetPixel(25, 15), kBlue);

    surface.PopState();
    surface.FillRect({0, 0, 40, 40});
    EXPECT_EQ(Inked(surface), (DRect{10, 10, 20, 20}));
    EXPECT_EQ(surface.GetPixel(25, 15), kRed);
}

TEST(Graphics, SegmentsThatMeetMakeOneShape)
{
    // A gap of 0.005 is closed and the two lines bound a triangle. A gap of 0.02 leaves two
    // separate lines, which enclose nothing. The pixel read below is the point (3, 1), inside that
    // triangle.
    for (const auto& [gap, filled] : {std::pair{0.005f, true}, std::pair{0.02f, false}}) {
        DBitmapContext surface(50, 50, nullptr, {10, 10});
        surface.BeginPath();
        surface.AddLine({0, 0}, {4, 0});
        surface.AddLine({4 + gap, 0}, {4, 4});
        surface.FillPath();
        EXPECT_EQ(surface.GetPixel(30, 10) == kRed, filled);
    }
}

TEST(Graphics, WithoutAntialiasingEveryPixelIsWholeOrEmpty)
{
    DBitmapContext surface(20, 20);
    const DScopedState hard(surface, {.antialias = false});
    surface.DrawLine({2, 3}, {17, 11});
    // Makes sure that a line was drawn at all, since an empty surface would pass the loop below.
    EXPECT_GE(Inked(surface).width, 15);
    // The index runs over all 20 by 20 pixels, 45 being (5, 2). Of the possible alpha values just
    // 0 and 255 leave no remainder when divided by 255.
    for (int i = 0; i < 400; ++i)
        EXPECT_EQ(surface.GetPixel(i % 20, i / 20).alpha % 255, 0);
}

TEST(Graphics, ADetachedContextDrawsNothingButMeasures)
{
    // Without a surface, filling and drawing text are ignored and widths can still be measured,
    // but closing a path is an error.
    DGraphicsContext context;
    context.FillRect({0, 0, 1, 1});
    context.DrawString("a", {}, DFont());
    EXPECT_GT(context.StringWidth("a", DFont()), 0);
    EXPECT_THROW(context.ClosePath(), DException);
}

TEST(Graphics, ShadeFollowsTheMasksBrightness)
{
    DBitmapContext mask(2, 1);
    DBitmapContext surface(2, 1);
    // Just the left pixel of the mask is painted white. White takes the red from 255 down to about
    // half, and the unpainted right pixel leaves it unchanged.
    mask.PushState({.fillColor = kWhite});
    mask.FillRect({0, 0, 1, 1});
    surface.FillRect({0, 0, 2, 1});
    surface.ShadeWithMask(&mask, {0, 0, 2, 1});
    EXPECT_NEAR(surface.GetPixel(0, 0).red, 128, 2);
    EXPECT_EQ(surface.GetPixel(1, 0), kRed);
}

TEST(Bitmap, ReadsWhatAnotherProgramWrote)
{
    const std::pair<const char*, const char*> formats[] = {
        {"a.png", ""},
        {"a.bmp", "-type truecolor BMP3:"},
        {"a.bmp", "-type palette -compress none BMP3:"},
        {"a.bmp", "-type truecoloralpha "},
    };
    for (const auto& [name, options] : formats) {
        DBitmap picture(MakePicture(name, options));
        picture.CreateLayer(nullptr);
        const DBitmapContext copy(picture, false);
        // The three pixels lie in the red, blue and white parts. Red above blue also shows that
        // the rows are the right way up, which matters because BMP files usually store the bottom
        // row first.
        EXPECT_EQ(copy.GetPixel(0, 0), kRed) << options;
        EXPECT_EQ(copy.GetPixel(3, 3), kBlue) << options;
        EXPECT_EQ(DBitmapContext(picture, true).GetPixel(7, 3), kWhite) << options;

        DBitmapContext part(8, 4);
        // The source rectangle comes first and is exactly the blue part; the target has the same
        // size, so nothing is scaled.
        part.DrawBitmapRect(picture, {0, 2, 4, 2}, {1, 1, 4, 2});
        EXPECT_EQ(Inked(part), (DRect{1, 1, 4, 2}));
        EXPECT_EQ(part.GetPixel(1, 1), kBlue);
    }
    // JPEG does not keep colours exactly, so the width is compared instead of pixels.
    EXPECT_EQ(DBitmap(MakePicture("a.jpg")).Width(), 8);
}

TEST(Bitmap, LoadsArchiveEntriesAndFileAddresses)
{
    const std::string path = MakePicture("a.png");
    const std::string archive = MakeScratchFolder() + "/pictures.zip";
    // The picture does not lie under the base folder given here, and its entry can still be found
    // by the bare file name. In the paths below, a question mark separates the archive from the
    // entry.
    ASSERT_TRUE(ZipFileList({path}, "/nowhere/", archive));
    DBitmap bitmap(archive + "?a.png");
    EXPECT_EQ(bitmap.Height(), 4);
    // A missing entry leaves the bitmap without an image and does not throw, unlike a missing
    // file, for which Load throws.
    bitmap.Load(archive + "?missing.png");
    EXPECT_FALSE(bitmap.IsValid());
    bitmap.LoadFromURL("file://" + path);
    EXPECT_TRUE(bitmap.IsValid());
}

TEST(Bitmap, DamagedPicturesLeaveNoImage)
{
    const std::string bmp = ReadFile(MakePicture("a.bmp", "BMP3:"));
    DBitmap bitmap;
    // Tries every shorter beginning of the file, the empty one included, and stops before the full
    // length, which would load. LoadFromData reports failure through IsValid instead of an
    // exception.
    for (size_t length = 0; length < bmp.size(); ++length) {
        bitmap.LoadFromData(bmp.data(), length);
        EXPECT_FALSE(bitmap.IsValid()) << length;
    }

    const std::string path = MakeScratchFolder() + "/bad.png";
    // The file has not been written yet, so this is the case of a missing one; the loop below then
    // puts damaged contents in its place.
    EXPECT_THROW(bitmap.Load(path), DException);
    for (const std::string& bytes : {std::string("no picture"), ReadFile(MakePicture("a.png")).substr(0, 30),
                                     ReadFile(MakePicture("a.jpg")).substr(0, 100)}) {
        WriteFile(path, bytes);
        EXPECT_THROW(bitmap.Load(path), DException);
    }
}

TEST(Bitmap, ASharedImageOutlivesItsOwner)
{
    DBitmap sharer;
    // The owner is a temporary that is gone at the end of this statement, so from here on the
    // sharer alone keeps the image alive. Neither referencing an empty bitmap nor clearing may
    // take it away.
    sharer.Reference(DBitmap(MakePicture("a.png")));
    sharer.Reference(DBitmap());
    sharer.Clear();
    EXPECT_EQ(DBitmapContext(sharer, false).GetPixel(0, 0), kRed);
}

TEST(Text, IsSizedByTheEmAndPlacedByTheMode)
{
    // The capitals of the default face are 0.711 em high, and its ascent is 0.928 em.
    DFont font;
    // The line height is 0 until the font has been used for drawing; the end of the test finds it
    // filled in.
    EXPECT_EQ(font.LineHeight(), 0);
    const auto inked = [&](const std::function<void(DGraphicsContext&)>& draw) {
        DBitmapContext surface(300, 200, nullptr, {10, 10});
        draw(surface);
        return Inked(surface);
    };
    // In pixels the box runs from 20 to 280 across and from 20 to 180 down, with its centre at
    // (150, 100).
    const DRect box{2, 2, 26, 16};

    // The flag turns the "h" into a capital. Its 71 pixels are 0.711 em, so the default size is 10
    // units, and without a placement flag the letter stands on the box's bottom edge at 180.
    const DRect plain = inked([&](auto& g) { g.DrawString("h", box, font, kTextUpperCase); });
    EXPECT_NEAR(plain.height, 71, 1);
    EXPECT_EQ(plain.Bottom(), 180);
    // From the top, the baseline lies one ascent below the box's edge: 20 + 92.8 is about 113.
    EXPECT_NEAR(inked([&](auto& g) { g.DrawString("H", box, font, kTextFromTop); }).Bottom(), 113, 1);

    const DRect centred = inked([&](auto& g) { g.DrawStringCentered("H", box, font, true); });
    EXPECT_NEAR(centred.Center().x, 150, 1);
    // The baseline is put 0.35 of the ascent below the middle, at about 132.5.
    EXPECT_NEAR(centred.Bottom(), 100 + 0.35 * 92.8, 1);
    // A text too wide for its box is not centred but starts at the left edge, so that its
    // beginning stays visible.
    EXPECT_EQ(inked([&](auto& g) { g.DrawStringCentered("HHHHHHHH", box, font, false); }).x, plain.x);
    EXPECT_FLOAT_EQ(font.LineHeight(), 13);
}

// A line far wider than any surface draws as far as its clip, and a glyph past it is never laid out.
TEST(Text, ALineOfAMegabyteDrawsOnlyWhatCanBeSeen)
{
    const std::string line(1 << 20, 'W');
    DFont font;
    font.SetSize(40);
    DBitmapContext surface(300, 60);
    {
        // The scope ends the clip before the surface is examined. The ink must stop at 200, the
        // clip's edge, and not run on to the surface's own edge at 300.
        const DScopedState clipped(surface, {.clip = true, .clipRect = {0, 0, 200, 60}, .fillColor = kRed});
        surface.DrawStringCentered(line, {0, 0, 200, 60}, font, true);
        surface.DrawString(line, {0, 0, 200, 50}, font);
    }
    EXPECT_EQ(Inked(surface).Right(), 200);
}

TEST(Text, ActivatedFontsAreFoundByTheirFullName)
{
    const DGraphicsContext context;
    DFont font;
    const float defaultWidth = context.StringWidth("Fretgrove", font);
    // An unknown face falls back to the default one, so the width stays the same.
    font.SetFace("No Such Face");
    EXPECT_EQ(context.StringWidth("Fretgrove", font), defaultWidth);

    const int before = ActivatedFontCount();
    const std::string junk = MakeScratchFolder() + "/junk.ttf";
    WriteFile(junk, "not a font");
    ActivateFontFromResource(junk);
    // fc-match prints the path of the installed file. The junk file before it is counted as
    // activated too, hence the 2 below, whereas a file that is missing throws.
    ActivateFontFromResource(RunCommand("fc-match -f '%{file}' 'Inter:style=Black'").output);
    EXPECT_EQ(ActivatedFontCount(), before + 2);
    font.SetFace("Inter Black");
    EXPECT_GT(context.StringWidth("Fretgrove", font), defaultWidth * 1.1f);
    EXPECT_THROW(ActivateFontFromResource(junk + ".missing"), DException);
}

TEST(PlatformString, ConvertsBothWaysAndMarksWhatIsInvalid)
{
    // The characters take two, three and four bytes in UTF-8, and the last takes two units in
    // UTF-16.
    const std::pair<std::string, std::u16string> valid[] = {{"é€", u"é€"}, {"a🎸", u"a🎸"}};
    for (const auto& [utf8, utf16] : valid) {
        EXPECT_TRUE(DPlatformString::FromString(utf8).ToUTF16() == utf16);
        EXPECT_EQ(DPlatformString::FromUTF16(utf16.data(), utf16.size()).ToUTF8().get(), utf8);
    }
    // The first byte lacks its continuation and becomes one mark, the bracket after it survives,
    // and the four bad bytes that follow give two marks, not four.
    EXPECT_STREQ(DPlatformString::FromString("\xC3(\xC0\xAF\xE2\x82").ToUTF8().get(), "#(##");
    // A length of 1 cuts the pair of units in half, and the lone half becomes one mark.
    EXPECT_STREQ(DPlatformString::FromUTF16(u"🎸", 1).ToUTF8().get(), "#");
    // An empty string converts to null, not to a pointer to an empty text, so a caller has to
    // check before reading it.
    EXPECT_EQ(DPlatformString::FromCString("").ToUTF8(), nullptr);
}

} // namespace
} // namespace marrowfen::test
