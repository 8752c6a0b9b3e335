#include "controls/FitText.h"

#include <gtest/gtest.h>

namespace marrowfen::test {
namespace {

/// Each character one unit wide, and a count of how often it was asked.
struct CountingMeasure {
    float operator()(const std::string& text) const
    {
        // Mutable, because the operator is const and the measure is passed as a constant.
        ++calls;
        float width = 0;
        for (const char byte : text)
            width += IsContinuationByte(byte) ? 0.0f : 1.0f;
        return width;
    }
    mutable int calls = 0;
};

TEST(FitText, CutsBetweenCharactersToTheLongestStartThatFits)
{
    // "Chorus" is 6 wide, so two letters and three dots fill 5. The dots stay even where they
    // don't fit, as for "Bridge" at 2, and a width of 0 cuts nothing.
    const struct {
        std::string text;
        float width;
        std::string shown;
    } cases[] = {
        {"Verse", 5, "Verse"}, {"Chorus", 5, "Ch..."}, {"ééééé", 4, "é..."}, {"Bridge", 2, "..."}, {"ab", 0, "ab"},
    };
    for (const auto& [text, width, shown] : cases)
        EXPECT_EQ(CutToWidth(text, width, CountingMeasure()), shown) << text;
}

// A title from outside may be a megabyte long, and is fitted on every paint.
TEST(FitText, ALongTextCostsAFewMeasurementsAndNotOneForEachCharacter)
{
    const CountingMeasure measure;
    // Halving a range of 2^20 takes about 20 steps, so 30 calls leave some slack, while a scan by
    // character would need a million.
    const std::string shown = CutToWidth(std::string(1 << 20, 'x') + "é", 40, measure);
    EXPECT_EQ(shown, std::string(37, 'x') + "...");
    EXPECT_LE(measure.calls, 30);

    std::string multibyte;
    for (int i = 0; i < 1 << 18; ++i)
        multibyte += "€";
    const CountingMeasure measureAgain;
    EXPECT_EQ(CutToWidth(multibyte, 4, measureAgain), "€...");
    EXPECT_LE(measureAgain.calls, 30);
}

TEST(FitText, ThePairsOfChannelsNameWhatTheyShareOnce)
{
    // Only whole words go: 10 and 11 share a digit but keep it. The two umlauts share their first
    // UTF-8 byte and must not be split, and "in_1 & in_" stays because nothing would remain of the
    // second name.
    const struct {
        std::string pair;
        std::string shown;
    } cases[] = {
        {"capture_FL & capture_FR", "capture_FL & FR"},
        {"capture_9 & capture_10", "capture_9 & 10"},
        {"capture_10 & capture_11", "capture_10 & 11"},
        {"Analog In 1 & Analog In 2", "Analog In 1 & 2"},
        {"Gitarre \u00c4 & Gitarre \u00d6", "Gitarre \u00c4 & \u00d6"},
        {"Left & Right", "Left & Right"},
        {"in_1 & in_", "in_1 & in_"},
        {"capture_1", "capture_1"},
    };
    for (const auto& [pair, shown] : cases)
        EXPECT_EQ(WithoutSharedWords(pair), shown) << pair;
}

} // namespace
} // namespace marrowfen::test
