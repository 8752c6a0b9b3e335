#pragma once

#include "DStatement.h"
#include "Wave.h"

#include <compare>

namespace marrowfen::drums {

double GainOf(double decibels);

/// A drum, and how it is struck.
struct Stroke {
    std::string drum;
    /// One of the letters of a pattern.
    char force;
    /// A hand never strikes twice alike, so repeated strokes take turns between two recordings.
    bool secondTake;

    auto operator<=>(const Stroke&) const = default;
};

/// The drums that the `drum` lines describe.
class DKit {
public:
    explicit DKit(std::string samplesFolder) : mFolder(std::move(samplesFolder)) {}

    void Add(const skin::DStatement& drum) { mDrums.insert_or_assign(drum.Word(0), drum); }

    /// The stroke for a letter of a row, which the row has used `earlier` times. Throws if either is unknown.
    Stroke StrokeFor(const skin::DStatement& row, char force, int earlier) const;

    /// Levelled, panned and faded, with its attack at the start.
    Sound Render(const Stroke& stroke) const;

private:
    std::string mFolder;
    std::map<std::string, skin::DStatement> mDrums;
};

} // namespace marrowfen::drums
