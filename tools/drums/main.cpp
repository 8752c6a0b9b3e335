// Makes a drum session, or the metronome's archive, from the patterns in Resources/drums and a folder of samples.

#include "Files.h"
#include "Pattern.h"

#include <iostream>

namespace marrowfen::drums {
namespace {

using skin::DStatement;

constexpr const char* kUsage = "usage: drums SAMPLES_FOLDER DESCRIPTION OUTPUT [FILE]...\n";
constexpr const char* kLoopSuffix = ".wav";
constexpr double kDefaultRoomSeconds = 1.2;

std::string Quoted(const std::string& text)
{
    // The text goes in unescaped, so it must hold no quotation mark itself. One read by DStatement
    // can't, because the mark ends it there.
    return '"' + text + '"';
}

/// A line of meta text.
std::string Item(const std::string& key, const std::string& value)
{
    // Only the key is quoted here, so callers quote a text value themselves and pass a number
    // bare.
    return Quoted(key) + ":" + value + "\n";
}

/// Adds the section's loop to the archive, and gives its lines of the part file.
std::string AddSection(const DKit& kit, const DStatement& part, size_t number, skin::Entries& entries)
{
    const DStatement& section = part.Children()[number];
    const bool isFill = section.Kind() == "fill";
    if (!isFill && section.Kind() != "groove")
        section.Fail("a part holds grooves and fills");

    // The fraction is cut off, so 2.9 counts as 2 and clashes with another 2 of the same kind in
    // this part.
    const std::string intensity = std::to_string(static_cast<int>(section.Number(0)));
    const std::string name = part.Text(0) + " " + section.Kind() + " " + intensity;
    const Loop loop = PlayPattern(kit, part, section);
    // The parts share one set of entries, and emplace leaves an existing entry as it is, so a
    // repeated name is reported instead of replacing a loop.
    if (!entries.emplace(name + kLoopSuffix, loop.file).second)
        section.Fail("there is a " + name + " already");

    const std::string gain = std::to_string(GainOf(section.NumberOption("level", 0)));
    const std::string key = "DrumSection" + std::to_string(number);
    // The loop is named without its suffix, which AddPart writes once for the whole part.
    return Item(key + ".rexfile", Quoted(name)) + Item(key + ".length", std::to_string(loop.ticks)) +
           Item(key + ".intensity", intensity) + Item(key + ".gain", gain) + Item(key + ".pan", "0.5") +
           Item(key + ".wetgain", gain) + Item(key + ".fill", Quoted(isFill ? "true" : "false")) +
           Item(key + ".both", Quoted(section.Has("both") ? "true" : "false"));
}

void AddPart(const DKit& kit, const DStatement& part, skin::Entries& entries)
{
    std::string text = Item("filesuffix", Quoted(kLoopSuffix)) +
                       Item("REVERB.Reverb.size", std::to_string(part.NumberOption("room", kDefaultRoomSeconds)));
    for (size_t number = 0; number < part.Children().size(); ++number)
        text += AddSection(kit, part, number, entries);
    entries[part.Text(0) + ".pdp"] = text;
}

// Lines take effect in order: a part is played with the drums added so far, so a drum's line must
// stand above the parts that use it.
skin::Entries MakeEntries(const std::string& samplesFolder, const std::string& description)
{
    DKit kit(samplesFolder);
    skin::Entries entries;
    for (const DStatement& line : DStatement::ReadFile(description)) {
        if (line.Kind() == "session")
            entries["drum.meta"] = Item("name", Quoted(line.Text(0)));
        else if (line.Kind() == "drum")
            kit.Add(line);
        else if (line.Kind() == "part")
            AddPart(kit, line, entries);
        else
            line.Fail("no line begins with " + line.Kind());
    }
    return entries;
}

void Run(const std::vector<std::string>& arguments)
{
    skin::Entries entries = MakeEntries(arguments[0], arguments[1]);
    // These files go in after the generated entries and replace any of the same name. Only what
    // follows the last slash is kept: art/a.png becomes a.png, and a path without a slash stays
    // whole, since npos + 1 is 0.
    for (auto path = arguments.begin() + 3; path != arguments.end(); ++path)
        entries[path->substr(path->rfind('/') + 1)] = skin::ReadBytes(*path);
    skin::WriteArchive(arguments[2], entries);
}

} // namespace
} // namespace marrowfen::drums

int main(int argc, char** argv)
{
    // argc counts the program's own name, so past this check Run has the three arguments that it
    // reads by index.
    if (argc < 4) {
        std::cerr << marrowfen::drums::kUsage;
        return 1;
    }
    try {
        marrowfen::drums::Run({argv + 1, argv + argc});
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "drums: error: " << error.what() << '\n';
        return 1;
    }
}
