#pragma once

#include <string>
#include <vector>

// Finding the drum sessions and metronome sounds.

namespace marrowfen {

/// Fills the search paths of both, once at start-up. What ships with the application wins over what is installed.
void RegisterContentSearchPaths();

/// Appends the names of the metronome parts; true when there is one.
bool ListMetronomeParts(std::vector<std::string>& names);

/// The name is taken literally and has no extension. The path is left empty when there is no such file.
bool FindMetronomeFile(const std::string& name, std::string& path);
bool FindDrumSessionFile(const std::string& name, std::string& path);

/// The name that a session gives itself, else its file's base name; empty when there is no such file.
/// It is always one path component, since an installed copy is named after it.
std::string GetDrumSessionName(const std::string& path);
/// Whether the file opens as an archive that holds a drum part, as every drum session does.
bool IsDrumSessionFile(const std::string& path);

} // namespace marrowfen
