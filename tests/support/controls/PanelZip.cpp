/*
 * Draws plain-coloured BMP images and packs them with meta text into a panel zip in a scratch
 * folder. WritePanelZip starts with two backdrops, AddControl appends the description, mask and
 * frames of a control, and WriteZip turns the list into an archive. The frames and backdrops are
 * drawn in the colours of FrameColor and BackdropColor, so a test can call these for the colour to
 * expect in a pixel.
 */
#include "support/controls/PanelZip.h"

#include "foundation/DException.h"
#include "foundation/Format.h"
#include "foundation/files/DZipArchive.h"
#include "support/TestEnvironment.h"

namespace marrowfen::test {

namespace {

// BMP headers are little-endian, so the lowest byte goes first: 54 becomes 36 00 00 00 in
// hexadecimal.
void AppendWords(std::string& bytes, std::initializer_list<int> words)
{
    for (const int word : words)
        for (int shift = 0; shift < 32; shift += 8)
            bytes += static_cast<char>(word >> shift);
}

void AddControl(ZipEntries& entries, const ControlArt& control)
{
    const int width = static_cast<int>(control.bounds.width);
    const int height = static_cast<int>(control.bounds.height);
    entries.emplace_back(control.name + ".nfo",
                         Format("\"boundsleft\":%d\n\"boundstop\":%d\n\"boundswidth\":%d\n\"boundsheight\":%d\n%s",
                                static_cast<int>(control.bounds.x), static_cast<int>(control.bounds.y), width, height,
                                control.description));
    // A rim of 0 still adds a mask, white all over.
    if (control.maskRim >= 0)
        entries.emplace_back(control.name + "/mask/000.bmp",
                             MakeImage(width, height, {255, 255, 255}, control.maskRim));
    for (int frame = 0; frame < control.specialFrames; ++frame)
        entries.emplace_back(Format("%s/special/%03d.bmp", control.name, frame),
                             MakeImage(width, height, FrameColor(frame, ImageKind::Special)));
    for (int frame = 0; frame < control.visualFrames; ++frame)
        entries.emplace_back(Format("%s/visual/%03d.bmp", control.name, frame),
                             MakeImage(width, height, FrameColor(frame)));
}

} // namespace

DColor FrameColor(int frame, ImageKind kind)
{
    // The frame number is the red value, so 256 frames can be told apart, and blue separates
    // visual from special ones.
    return {static_cast<uint8_t>(frame), 200, static_cast<uint8_t>(kind == ImageKind::Visual ? 240 : 120)};
}

DColor BackdropColor(int number)
{
    return {230, 220, static_cast<uint8_t>(200 + number)};
}

// A 24-bit BMP, the simplest format that bitmaps read.
std::string MakeImage(int width, int height, DColor color, int rim)
{
    constexpr int kHeadersSize = 54;
    constexpr int kInfoSize = 40;
    // Two 16-bit fields in one word: the plane count, 1, is in the low half and so comes first in
    // the file.
    constexpr int kOnePlaneOf24Bits = 24 << 16 | 1;
    // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, and (15 + 3) / 4 * 4
    // makes 16.
    const int rowSize = (width * 3 + 3) / 4 * 4;
    std::string bytes = "BM";
    AppendWords(bytes, {kHeadersSize + rowSize * height, 0, kHeadersSize});
    AppendWords(bytes, {kInfoSize, width, height, kOnePlaneOf24Bits, 0, rowSize * height, 0, 0, 0, 0});
    // The added bytes are zero, which gives the black rim and the row padding; the loops colour
    // just the inside.
    bytes.resize(kHeadersSize + rowSize * height);
    for (int y = rim; y < height - rim; ++y) {
        for (int x = rim; x < width - rim; ++x) {
            char* pixel = &bytes[kHeadersSize + y * rowSize + x * 3];
            pixel[0] = static_cast<char>(color.blue);
            pixel[1] = static_cast<char>(color.green);
            pixel[2] = static_cast<char>(color.red);
        }
    }
    return bytes;
}

std::string WriteZip(const ZipEntries& entries)
{
    const std::string folder = MakeScratchFolder();
    const std::string path = folder + "/panel.zip";
    const auto archive = DZipArchive::Create(path);
    bool written = true;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Files are named by index, since entry names can contain slashes and would need
        // subfolders here.
        const std::string file = Format("%s/%d", folder, i);
        WriteFile(file, entries[i].second);
        // After one failure no further file is added, and the check below throws without calling
        // Commit.
        written = written && archive->AddFile(file, entries[i].first);
    }
    if (!written || !archive->Commit())
        throw DException("The test's zip could not be written.");
    return path;
}

std::string WritePanelZip(const std::vector<ControlArt>& controls)
{
    const int width = static_cast<int>(kTestPanelPixels.width);
    const int height = static_cast<int>(kTestPanelPixels.height);
    ZipEntries entries{{"backdrop.nfo", "\"Name\":\"panel\"\n"},
                       {"backdrop/visual/1.bmp", MakeImage(width, height, BackdropColor(1))},
                       {"backdrop/visual/2.bmp", MakeImage(width, height / 2, BackdropColor(2))}};
    for (const ControlArt& control : controls)
        AddControl(entries, control);
    return WriteZip(entries);
}

} // namespace marrowfen::test
