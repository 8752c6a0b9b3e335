// Draws the skin from the descriptions in Resources/skin and packs the archives that ship with the program.

#include "Guide.h"
#include "Panel.h"
#include "Scenery.h"

#include <iostream>

namespace marrowfen::skin {
namespace {

using Arguments = std::vector<std::string>;

constexpr const char* kUsage = R"(usage: skin panel    SKIN_FOLDER FONT_FOLDER DESCRIPTION OUTPUT.zip
       skin pictures SKIN_FOLDER FONT_FOLDER DESCRIPTION OUTPUT_FOLDER
       skin icon     SKIN_FOLDER FONT_FOLDER ICON.svg OUTPUT.png
       skin guide    DESCRIPTION PAGE.html OUTPUT.html
       skin archive  OUTPUT [ENTRY FILE]...
)";

void WritePictures(const DTheme& theme, const std::string& description, const std::string& folder)
{
    // Each top-level statement of the description is one picture: its first word is the file name,
    // its first two numbers are the size of the canvas, and the lines indented under it are what
    // gets painted.
    for (const DStatement& picture : DStatement::ReadFile(description)) {
        DCanvas canvas(theme, picture.Number(0), picture.Number(1));
        PaintChildren(canvas, picture);
        const std::string& name = picture.Word(0);
        // The ending is compared as written: "a.bmp" gets bitmap bytes, while "a.BMP" or a name
        // with no ending gets PNG bytes.
        WriteBytes(folder + "/" + name, name.ends_with(".bmp") ? canvas.Bmp() : canvas.Png());
    }
}

void WriteIcon(const DTheme& theme, const std::string& source, const std::string& output)
{
    constexpr double kIconSide = 256;
    DCanvas canvas(theme, kIconSide, kIconSide);
    canvas.Svg(ReadBytes(source), canvas.Bounds());
    WriteBytes(output, canvas.Png());
}

void PackFiles(const Arguments& arguments)
{
    // After the output come pairs of entry name and file, so "out x 1 y 2" runs the loop with i =
    // 1 and 3. Reading i + 1 stays in range because Run lets in odd counts only; a count of one
    // packs no entries.
    Entries entries;
    for (size_t i = 1; i < arguments.size(); i += 2)
        entries[arguments[i]] = ReadBytes(arguments[i + 1]);
    WriteArchive(arguments[0], entries);
}

/// False if the command line makes no sense.
bool Run(const std::string& command, const Arguments& arguments)
{
    const size_t count = arguments.size();
    // Built on demand, since "guide" and "archive" give no theme folders, and "archive" may have
    // no second argument to read.
    const auto theme = [&] { return DTheme(arguments[0], arguments[1]); };
    if (command == "panel" && count == 4)
        WriteArchive(arguments[3], DrawPanel(theme(), DStatement::ReadFile(arguments[2])));
    else if (command == "pictures" && count == 4)
        WritePictures(theme(), arguments[2], arguments[3]);
    else if (command == "icon" && count == 4)
        WriteIcon(theme(), arguments[2], arguments[3]);
    else if (command == "guide" && count == 3)
        WriteBytes(arguments[2], WriteGuide(DStatement::ReadFile(arguments[0]), ReadBytes(arguments[1])));
    else if (command == "archive" && count % 2 == 1)
        PackFiles(arguments);
    else
        return false;
    return true;
}

} // namespace
} // namespace marrowfen::skin

int main(int argc, char** argv)
{
    try {
        // The count is tested first because argv + 2 lies within the array only from two arguments
        // on; with exactly two, the list is empty. Bad usage and a thrown error both end with
        // status 1.
        if (argc >= 2 && marrowfen::skin::Run(argv[1], {argv + 2, argv + argc}))
            return 0;
        std::cerr << marrowfen::skin::kUsage;
    } catch (const std::exception& error) {
        std::cerr << "skin: error: " << error.what() << '\n';
    }
    return 1;
}
