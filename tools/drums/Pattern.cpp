/*
 * Turns the rows of a section into one loop file. PlayRow places the hits of a row in ticks, with
 * one Feel shared by all rows, so adding an off-beat hit changes the random shifts of those placed
 * after it. PlayPattern then sorts the hits, renders each different stroke once and refers to it
 * by index.
 */
#include "Pattern.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

namespace marrowfen::drums {
namespace {

constexpr char kRest = '-';
constexpr int kTicksPerSixteenth = kTicksPerBeat / 4;

// Hits compare by their members in order, so tick must stay first for sorting to put them in time
// order.
struct Hit {
    int tick;
    Stroke stroke;

    auto operator<=>(const Hit&) const = default;
};

/// Moves hits off the grid as a player would, and the same way in every build.
class Feel {
public:
    explicit Feel(const skin::DStatement& part)
        : mSwing(static_cast<int>(part.NumberOption("swing", 0) * kTicksPerSixteenth)),
          mLooseness(static_cast<int>(part.NumberOption("loose", 0)))
    {
    }

    int Place(int tick)
    {
        // Hits on the beat stay there: they are what the musician plays against.
        if (tick % kTicksPerBeat == 0)
            return tick;
        const bool swings = tick % (2 * kTicksPerSixteenth) == kTicksPerSixteenth;
        // With a looseness of 3 this adds -3 to 3 ticks, and with 0 nothing. The plain remainder
        // gives the same shifts with every standard library, which std::uniform_int_distribution
        // does not promise.
        return tick + (swings ? mSwing : 0) + static_cast<int>(mRandom() % (2 * mLooseness + 1)) - mLooseness;
    }

private:
    const int mSwing;
    const int mLooseness;
    std::mt19937 mRandom;
};

std::vector<std::string> BeatsOf(const skin::DStatement& row)
{
    std::vector<std::string> beats;
    for (const std::string& text : row.Texts()) {
        std::istringstream words(text);
        for (std::string beat; words >> beat;)
            if (beat != "|")
                beats.push_back(beat);
    }
    if (beats.empty())
        row.Fail("a row needs a pattern");
    return beats;
}

int CountBeats(const skin::DStatement& section)
{
    size_t longest = 0;
    for (const skin::DStatement& row : section.Children())
        longest = std::max(longest, BeatsOf(row).size());
    // BeatsOf refuses an empty row, so 0 can only mean that there are no rows.
    if (longest == 0)
        section.Fail("there are no rows");
    return static_cast<int>(longest);
}

void PlayRow(const DKit& kit, const skin::DStatement& row, int loopBeats, Feel& feel, std::vector<Hit>& hits)
{
    const std::vector<std::string> beats = BeatsOf(row);
    if (loopBeats % beats.size() != 0)
        row.Fail("a row must repeat a whole number of times in " + std::to_string(loopBeats) + " beats");

    // Counts each letter over the whole loop, so the two takes keep alternating when the row
    // repeats.
    std::map<char, int> used;
    for (int beat = 0; beat < loopBeats; ++beat) {
        const std::string& steps = beats[beat % beats.size()];
        const auto count = static_cast<int>(steps.size());
        // The letters of a word share one beat evenly: four are sixteenths, three are triplets.
        for (int step = 0; step < count; ++step) {
            const char force = steps[step];
            if (force != kRest)
                hits.push_back({feel.Place(beat * kTicksPerBeat + step * kTicksPerBeat / count),
                                kit.StrokeFor(row, force, used[force]++)});
        }
    }
}

} // namespace

Loop PlayPattern(const DKit& kit, const skin::DStatement& part, const skin::DStatement& section)
{
    const int beats = CountBeats(section);
    Feel feel(part);
    std::vector<Hit> hits;
    for (const skin::DStatement& row : section.Children())
        PlayRow(kit, row, beats, feel, hits);
    std::sort(hits.begin(), hits.end());

    std::map<Stroke, size_t> indexes;
    std::vector<Sound> sounds;
    std::vector<Placement> placements;
    for (const Hit& hit : hits) {
        // The size of sounds is the index that a new sound will get, so a new stroke must be
        // rendered and added before the next hit.
        const auto [entry, isNew] = indexes.emplace(hit.stroke, sounds.size());
        if (isNew)
            sounds.push_back(kit.Render(hit.stroke));
        placements.push_back({hit.tick, entry->second});
    }
    return {beats * kTicksPerBeat, WriteLoop(sounds, placements, beats)};
}

} // namespace marrowfen::drums
