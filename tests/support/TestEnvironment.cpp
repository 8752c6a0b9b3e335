/*
 * Gives tests their folders, file access, heap figures and shell commands. The folders hang
 * together: the home folder is made on first use, and scratch folders lie inside it, so removing
 * the home removes them as well. The file helpers throw on failure, whereas RunCommand reports it
 * through a status.
 */
#include "support/TestEnvironment.h"

#include "foundation/files/DPath.h"

#include <malloc.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace marrowfen::test {

namespace fs = std::filesystem;

namespace {

std::string MakeUniqueFolder(std::string pattern)
{
    // mkdtemp replaces the X's in place, which is why the pattern is taken by value and then
    // returned as the name.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("Cannot make the folder " + pattern);
    return pattern;
}

} // namespace

const std::string& HomeFolder()
{
    static const std::string home = MakeUniqueFolder(fs::temp_directory_path() / "fretgrove-test-XXXXXX");
    return home;
}

std::string MakeScratchFolder()
{
    return MakeUniqueFolder(HomeFolder() + "/scratch-XXXXXX");
}

size_t HeapBytes()
{
    const struct mallinfo2 heap = mallinfo2();
    // Large blocks are mapped apart from the arenas and are missing from uordblks, so both figures
    // are needed.
    return heap.uordblks + heap.hblkhd;
}

bool HeapIsCounted()
{
    static const bool counted = [] {
        const size_t before = HeapBytes();
        // The volatile pointer keeps the compiler from dropping an allocation that nothing uses.
        void* volatile probe = std::malloc(64 * 1024);
        const bool seen = HeapBytes() >= before + 64 * 1024;
        std::free(probe);
        return seen;
    }();
    return counted;
}

std::string BuildFolder()
{
    // Goes up twice, from the program to its folder and from there to the build folder:
    // /build/bin/tests gives /build.
    return fs::path(DPath::ExecutablePath()).parent_path().parent_path();
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("Cannot read " + path);
    return {std::istreambuf_iterator<char>(file), {}};
}

void WriteFile(const std::string& path, std::string_view bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream file(path, std::ios::binary);
    // Flushed before the check, so that a write error that shows up late, as on a full disk, is
    // reported too.
    if (!(file << bytes << std::flush))
        throw std::runtime_error("Cannot write " + path);
}

void OverstateZipEntry(const std::string& path, const std::string& entryName, uint32_t bytes)
{
    // An entry of the central directory has its uncompressed size at 24, the length of its name at 28 and the name
    // itself at 46.
    constexpr std::string_view kCentralEntry("PK\1\2");
    std::string zip = ReadFile(path);
    // The length is little-endian: the bytes 0x2C 0x01 give 44 + 256 = 300. Without the casts to
    // uint8_t, a byte from 0x80 up could turn negative.
    const auto nameLength = [&](size_t at) { return size_t(uint8_t(zip[at + 28]) | uint8_t(zip[at + 29]) << 8); };
    bool found = false;
    // The signature may also turn up by chance in packed data, so the length and the name must
    // match as well. The search goes on after a match, and changes each entry of that name.
    for (size_t at = zip.find(kCentralEntry); at != std::string::npos; at = zip.find(kCentralEntry, at + 1))
        if (nameLength(at) == entryName.size() && zip.compare(at + 46, entryName.size(), entryName) == 0) {
            // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
            for (int byte = 0; byte < 4; ++byte)
                zip[at + 24 + byte] = static_cast<char>(bytes >> 8 * byte);
            found = true;
        }
    if (!found)
        throw std::runtime_error("No entry " + entryName + " in " + path);
    WriteFile(path, zip);
}

CommandResult RunCommand(const std::string& command)
{
    CommandResult result;
    // The braces make the redirection cover the whole command, even a list or a pipeline. The
    // newline ends its last part, as the closing brace requires.
    FILE* pipe = popen(("{ " + command + "\n} 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    while (const size_t count = fread(buffer, 1, sizeof buffer, pipe))
        result.output.append(buffer, count);
    const int status = pclose(pipe);
    // A shell that a signal has ended has no exit status and gives -1, as does a pipe that could
    // not be opened.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace marrowfen::test
