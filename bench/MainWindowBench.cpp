// What the screens add to a launch, and to opening a song of twenty riffs.

#include "Bench.h"
#include "support/screens/ScreensFixture.h"

using namespace marrowfen;
using namespace marrowfen::bench;

namespace {

constexpr int kRiffs = 20;

class Studio : public test::ScreensFixture {
public:
    /// Only the window's share: the riffs are in the song before it hears of them.
    double SecondsToShowRiffs()
    {
        for (int number = 1; number <= kRiffs; ++number)
            mSwitcher.PostAddRiff(mRig.MakeRiff("riff" + std::to_string(number)), nullptr);
        mRig.Settle();
        return SecondsFor([&] { mWindow->ProcessMessages(); });
    }

private:
    void TestBody() override {}
};

} // namespace

int main()
{
    test::UseTestDisplay();
    std::unique_ptr<Studio> studio;
    Report("main_window_open_ms", 1000 * SecondsFor([&] { studio = std::make_unique<Studio>(); }));
    Report("main_window_20_riffs_ms", 1000 * studio->SecondsToShowRiffs());
}
