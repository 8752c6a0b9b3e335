/*
 * Plays a user who clicks, drags, scrolls and types at random, to see whether the program
 * survives. ActAtRandom sets up a session, then asks a RandomUser for one gesture after another
 * until the time is up or the program has ended. The draws come from one seeded generator, so a
 * seed repeats them, but what they hit also depends on timing and on the windows that are open.
 */
#include "stress/Session.h"

#include "foundation/DThread.h"
#include "support/TestEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <random>

namespace marrowfen::test {

namespace {

/// What changes the most is pressed more often than chance would have it.
constexpr const char* kFavourites[] = {
    "riffrecorder.Record", "riffrecorder.Play", "riffrecorder.Stop", "riffrecorder.LayerView",
    "rifflistview.create", "songview.save",     "songview.mix",
};
constexpr const char* kLayerTools[] = {"Mute", "Solo", "Effects", "EffectsShow", "Info"};
constexpr const char* kKeys[] = {"space", "Return", "a", "7", "BackSpace", "Escape", "Left", "ctrl+s"};
constexpr const char* kAnswers[] = {"Return", "Escape", "Down Return"};

class RandomUser {
public:
    RandomUser(Studio& studio, unsigned seed) : mStudio(studio), mRandom(seed) {}

    void Act()
    {
        TestDisplay& user = mStudio.User();
        // An open menu, or a window that is not the main one by its title, gets an answering key,
        // so that the gestures do not get stuck behind it.
        if (user.OpenMenuCount() > 0 || !user.ActiveWindowTitle().starts_with("Fretgrove - "))
            return user.Key(OneOf(kAnswers));

        switch (Below(10)) {
        case 0:
            return mStudio.Click(OneOf(kFavourites));
        case 1:
            return mStudio.Click(LayerControl(Below(3), OneOf(kLayerTools)));
        case 2:
            return user.Drag(Within(Brick(0, Below(3))), Within(FindControl("songview.songtimeline").bounds));
        case 3:
            return user.Drag(Within(kMainViewPixels), Within(kMainViewPixels));
        case 4:
            return user.Wheel(Within(kMainViewPixels), Below(2) ? 2 : -2);
        case 5:
            return user.Key(OneOf(kKeys));
        // Draws 6 to 9 end here, so four gestures in ten are plain clicks, and one in eight of
        // those is a right click.
        default:
            return user.Click(Within(kMainViewPixels), Below(8) ? MouseButton::Left : MouseButton::Right);
        }
    }

private:
    // The distribution includes both its ends, hence limit - 1. The limit must be at least 1, so
    // Within needs an area of at least one pixel each way.
    int Below(int limit) { return std::uniform_int_distribution(0, limit - 1)(mRandom); }

    template <size_t Count>
    const char* OneOf(const char* const (&choices)[Count])
    {
        return choices[Below(Count)];
    }

    DPoint Within(const DRect& area)
    {
        const int x = Below(static_cast<int>(area.width));
        const int y = Below(static_cast<int>(area.height));
        return mStudio.OnScreen(area.Origin() + DPoint{static_cast<float>(x), static_cast<float>(y)});
    }

    Studio& mStudio;
    std::mt19937 mRandom;
};

} // namespace

void ActAtRandom(int seconds, unsigned seed)
{
    // A click on a help link must not bring up a browser.
    setenv("BROWSER", "true", 1);
    Studio studio;
    const Session session(studio, MakeScratchFolder());
    studio.Interface().Play(StereoSignal::Noise(10'007, 0.25f), 0, /*looped=*/true);

    RandomUser user(studio, seed);
    int gestures = 0;
    // The 64-bit factor keeps the product from overflowing an int, as 3000 seconds would.
    for (const int64_t end = Microseconds() + seconds * int64_t{1'000'000};
         Microseconds() < end && studio.Process().IsRunning(); ++gestures) {
        user.Act();
        studio.Interface().ClearRecording();
    }
    // The screenshot and the counts come before the check, so that a failed run leaves them too.
    studio.User().KeepScreenshot("random-" + std::to_string(seed));
    std::printf("seed %u\ngestures %d\n", seed, gestures);
    if (!studio.Process().IsRunning())
        throw std::runtime_error("The program has ended.\n" + studio.Process().Output());
}

} // namespace marrowfen::test
