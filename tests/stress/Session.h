#pragma once

#include "e2e/fixture/Studio.h"

#include <chrono>
#include <set>

namespace marrowfen::test {

/// Takes, by their bytes.
using Takes = std::set<std::string>;

/// What every round puts at risk: a saved song with one take, and a second take that is not in the song file yet.
struct Session {
    /// Launches the program, and records. The song file goes into the folder.
    Session(Studio& studio, const std::string& folder);

    /// How many of the two takes a song file lacks; both when it cannot be read.
    int CountMissingFrom(const std::string& file) const;
    bool SongIsUnchanged() const;

    const std::string song;
    std::string savedBytes;
    Takes takes;
};

/// How many of the takes a song file lacks, or has in no layer; all of them when it cannot be read.
int CountMissing(const Takes& takes, const std::string& songFile);
/// The takes in the work folder of that many bytes: a whole pass of the session's riff, unless another is given.
Takes WholeTakesOnDisk(size_t bytes = 44'100 * 4);
/// A take is promised to be safe this long after the stop, or after its pass.
inline constexpr std::chrono::seconds kGrace{1};

/// Returns as soon as the name of the file has been entered.
void StartMixDown(Studio& studio, const std::string& path);

/// Each prints its counts as lines `name value`.
void KillAtRandom(unsigned seed);
void FillDiskWhile(const std::string& activity);
/// "titles": a song whose riff has a title of a megabyte, opened and then recovered. "server": a publishing server that
/// says nothing.
void OpenHostileInputs(const std::string& kind);
/// Throws when the program does not survive.
void ActAtRandom(int seconds, unsigned seed);

} // namespace marrowfen::test
