#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace marrowfen::test {

/// This process's private home folder. HOME and the XDG folders point into it, and it is removed at exit.
const std::string& HomeFolder();

/// A new, empty folder inside the home folder, without a trailing slash.
std::string MakeScratchFolder();

/// The build folder, which holds bin/ and Resources/.
std::string BuildFolder();

std::string ReadFile(const std::string& path);

/// Makes missing parent folders.
void WriteFile(const std::string& path, std::string_view bytes);

/// Has the directory of a zip file claim a size for an entry that its data lacks, as a hostile archive would: a
/// reader sees the claim long before it unpacks anything.
void OverstateZipEntry(const std::string& path, const std::string& entryName, uint32_t bytes);

/// What the C library's heap holds, in use and mapped for large blocks.
size_t HeapBytes();

/// Whether the C library's heap is the one that allocations come from: a sanitizer brings a heap of its own, which
/// HeapBytes cannot see.
bool HeapIsCounted();

inline constexpr const char* kHeapNotCounted = "this build's heap is not the C library's, so what it holds is not seen";

struct CommandResult {
    int status = -1;
    std::string output;
};

/// Runs a shell command to its end, and collects its standard output and error.
CommandResult RunCommand(const std::string& command);

} // namespace marrowfen::test
