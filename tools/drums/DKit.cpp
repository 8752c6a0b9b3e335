/*
 * Turns a letter of a drum row into a stroke, and a stroke into a finished stereo sound. StrokeFor
 * refuses unknown drums and letters, and Render relies on that when it looks both up. Render tunes
 * the recording first, because that moves the attack and changes the length, then aligns the
 * attack, cuts and fades from there, and sets level and pan last.
 */
#include "DKit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace marrowfen::drums {
namespace {

using Samples = std::vector<float>;

struct Take {
    const char* layer;
    double decibels;
};

struct Force {
    char letter;
    Take first;
    Take second;
};

// The kit's layers differ in tone more than in level, so most of the dynamics are set here.
constexpr Force kForces[] = {
    {'X', {"Hardest", 0}, {"Hard", 0.5}},
    {'x', {"Hard", -2.5}, {"Med", -1.5}},
    {'o', {"Med", -6}, {"Soft", -4}},
    {'g', {"Softest", -10}, {"Soft", -13}},
};

// The player fades each slice in over this many frames, so the attack comes right after them.
constexpr size_t kLeadFrames = 8;
constexpr float kAttackShare = 0.1f;
constexpr double kFadeShare = 0.4;

const Force* FindForce(char letter)
{
    const auto found = std::find_if(std::begin(kForces), std::end(kForces),
                                    [letter](const Force& force) { return force.letter == letter; });
    return found == std::end(kForces) ? nullptr : found;
}

// Walks through the recording in steps of 2^(semitones/12) and blends neighbouring samples. Up 12
// semitones the step is 2, so 5 samples give those at places 0 and 2. The loop stops where no next
// sample is left to blend with.
Samples Tuned(const Samples& samples, double semitones)
{
    const double step = std::exp2(semitones / 12);
    Samples tuned;
    for (double place = 0; place + 1 < static_cast<double>(samples.size()); place += step) {
        const auto index = static_cast<size_t>(place);
        tuned.push_back(std::lerp(samples[index], samples[index + 1], static_cast<float>(place - std::floor(place))));
    }
    return tuned;
}

/// The recordings begin up to ten milliseconds before the stick lands, each differently.
void AlignAttack(Samples& samples)
{
    float peak = 0;
    for (const float sample : samples)
        peak = std::max(peak, std::abs(sample));
    // The padding leaves room to step back 8 frames even from the very first sample. An attack at
    // 300 moves to 308, the first 300 go, and it ends up at 8. For silence nothing is cut.
    samples.insert(samples.begin(), kLeadFrames, 0.0f);
    const auto attack = std::find_if(samples.begin() + kLeadFrames, samples.end(),
                                     [peak](float sample) { return std::abs(sample) >= peak * kAttackShare; });
    samples.erase(samples.begin(), attack - kLeadFrames);
}

void FadeOut(Samples& samples, double seconds)
{
    samples.resize(std::min(samples.size(), static_cast<size_t>(seconds * kSampleRate)));
    const auto fadeFrames = static_cast<size_t>(static_cast<double>(samples.size()) * kFadeShare);
    // The last sample gets a factor of 0, the one halfway through the fade 0.5. Without fade
    // frames the loop does not run, so nothing is divided by zero.
    for (size_t fromEnd = 0; fromEnd < fadeFrames; ++fromEnd) {
        const double angle = std::numbers::pi * static_cast<double>(fromEnd) / static_cast<double>(fadeFrames);
        samples[samples.size() - 1 - fromEnd] *= static_cast<float>(0.5 - 0.5 * std::cos(angle));
    }
}

/// At constant power, with each side at `gain` in the centre.
Sound Panned(const Samples& samples, double gain, double pan)
{
    // A pan of -1 gives only the left side, 0 gives both sides the plain gain, and 1 only the
    // right, at 1.41 times the gain. That can pass the 16-bit range, hence the clamp below.
    const double angle = (pan + 1) * std::numbers::pi / 4;
    const double scale = gain * std::numbers::sqrt2 * INT16_MAX;
    const double sides[] = {scale * std::cos(angle), scale * std::sin(angle)};
    Sound sound;
    for (const float sample : samples)
        for (const double side : sides)
            sound.push_back(static_cast<int16_t>(std::clamp<long>(std::lround(sample * side), INT16_MIN, INT16_MAX)));
    return sound;
}

} // namespace

double GainOf(double decibels)
{
    return std::pow(10.0, decibels / 20);
}

// Only a drum marked "alternate" takes turns: uses 0 and 2 of a letter get the first take, 1 and 3
// the second.
Stroke DKit::StrokeFor(const skin::DStatement& row, char force, int earlier) const
{
    const auto drum = mDrums.find(row.Kind());
    if (drum == mDrums.end())
        row.Fail("the kit has no " + row.Kind());
    if (!FindForce(force))
        row.Fail(std::string("no stroke is written ") + force);
    return {row.Kind(), force, drum->second.Has("alternate") && earlier % 2 == 1};
}

Sound DKit::Render(const Stroke& stroke) const
{
    const skin::DStatement& drum = mDrums.at(stroke.drum);
    const Force& force = *FindForce(stroke.force);
    const Take& take = stroke.secondTake ? force.second : force.first;

    Samples samples =
        Tuned(ReadSample(mFolder + "/" + drum.Word(1) + "-" + take.layer + ".wav"), drum.NumberOption("tune", 0));
    AlignAttack(samples);
    FadeOut(samples, drum.NumberOption("ring", 1));
    const double gain = GainOf(drum.NumberOption("level", 0) + take.decibels);
    return Panned(samples, gain, drum.NumberOption("pan", 0));
}

} // namespace marrowfen::drums
