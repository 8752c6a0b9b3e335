/*
 * Pins down the edge cases of the text helpers: empty pieces, multi-byte characters, numbers out
 * of range, and format arguments that do not match their conversions.
 */
#include <gmock/gmock.h>

#include <cfloat>

#include "foundation/StringUtilities.h"

namespace marrowfen::test {
namespace {

using testing::ElementsAre;

TEST(StringUtilities, SplittingAndJoining)
{
    EXPECT_THAT(Tokenize(".app..lb.", '.'), ElementsAre("app", "lb"));
    EXPECT_THAT(Split(".app..lb.", '.'), ElementsAre("", "app", "", "lb", ""));
    EXPECT_EQ(Join(Split(".app..lb.", '.'), '/'), "/app//lb/");

    // Both list-filling forms append. The first "" is already there, Tokenize adds nothing for an
    // empty text, and Split adds one empty piece.
    DStringList pieces{""};
    Tokenize("", '.', pieces);
    Split("", '.', pieces);
    EXPECT_THAT(pieces, ElementsAre("", ""));
}

TEST(StringUtilities, ReplacingAndChangingCase)
{
    EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
    // Inserted text is not searched again, or replacing "a" with "aa" would never end.
    EXPECT_EQ(ReplaceAll("aba", "a", "aa"), "aabaa");
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(ToUpper("`az{1\xC3\xA9"), "`AZ{1\xC3\xA9");
    EXPECT_EQ(ToLower("@AZ[1\xC3\x89"), "@az[1\xC3\x89");
    EXPECT_EQ(Trim(" \ta b\r\n"), "a b");
    EXPECT_EQ(FirstBytes("ab", 5), "ab");
    // Four bytes would cut the second two-byte character in half, so the result stops after three.
    EXPECT_EQ(FirstBytes("a\xC3\xA9\xC3\xA9", 4), "a\xC3\xA9");
}

TEST(StringUtilities, NumbersAreReadFromTheStartOfAText)
{
    EXPECT_EQ(ParseInt64(" +12 bars"), 12);
    EXPECT_EQ(ParseInt64("-99999999999999999999"), INT64_MIN);
    EXPECT_EQ(ParseDouble("-1.5dB"), -1.5);
    EXPECT_EQ(ParseDouble("-1e999"), -DBL_MAX);
    EXPECT_EQ(ParseDouble("0." + std::string(400, '0') + "1"), 0.0);
    for (const char* text : {"", " ", "+", "+-1", "bars"})
        EXPECT_FALSE(ParseInt64(text) || ParseDouble(text)) << text;
    EXPECT_EQ(FloatToString(-DBL_MAX), Format("%f", -DBL_MAX));
}

TEST(Format, ArgumentsCarryTheirOwnTypes)
{
    EXPECT_EQ(Format("%qi %d %ld %lu", int64_t{1} << 40, INT64_MIN, -7, UINT64_MAX),
              "1099511627776 -9223372036854775808 -7 18446744073709551615");
    EXPECT_EQ(Format("%02d:%06.3f %x %c 100%%", 5, 1.5f, -1, 'z'), "05:01.500 ffffffff z 100%");
    EXPECT_EQ(Format("%s|%-4s|%.2s|%*d", std::string("%d"), "ab", std::string_view("wxyz"), 3, 1), "%d|ab  |wx|  1");
    // A number is accepted for %s, and conversions left without an argument are copied as they
    // stand.
    EXPECT_EQ(Format("%s %f %s %", 1, 2), "1 2.000000 %s %");
}

} // namespace
} // namespace marrowfen::test
