#pragma once

#include <map>
#include <string>

namespace marrowfen::skin {

/// The contents of an archive by entry name. The program pairs descriptions with folders and numbers frames by
/// archive order, so it matters that this is sorted.
using Entries = std::map<std::string, std::string>;

// All three throw on failure. Those that write make the file's folder.
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
/// The same entries always give the same bytes.
void WriteArchive(const std::string& path, const Entries& entries);

} // namespace marrowfen::skin
