/*
 * Checks the text form of two parallel lists, written strictly and read leniently.
 */
#include <gtest/gtest.h>

#include "foundation/parameters/TableText.h"

namespace marrowfen {
namespace {

using List = std::vector<std::string>;

TEST(TableTextTest, WritesOnlyListsOfEqualLength)
{
    bool ok = false;
    EXPECT_EQ(FormatListPairText({"0", "7680"}, {"0.5", "0.25"}, &ok), "[[0,7680]|[0.5,0.25]]");
    EXPECT_TRUE(ok);
    // Unequal lengths give the same text as two empty lists, so only the flag tells a failure from
    // an empty table.
    EXPECT_EQ(FormatListPairText({"1", "2"}, {"3"}, &ok), "[[]|[]]");
    EXPECT_FALSE(ok);
    EXPECT_EQ(FormatListPairText({}, {}), "[[]|[]]");
}

TEST(TableTextTest, ReadsLeniently)
{
    struct Case {
        const char* text;
        bool ok;
        List first, second;
    };
    // Round brackets, empty items and a third list are tolerated. Lists of unequal length are
    // still handed back, as in "[[1,2]|[3]]", although the result is false.
    for (const Case& c : std::initializer_list<Case>{
             {"[[row,column]|[0,0]]", true, {"row", "column"}, {"0", "0"}},
             {" [[ 1, 2 ] |\r\n\t[ 3,4 ]]", true, {"1", "2"}, {"3", "4"}},
             {"((1,,2)|(3,4)|(5))", true, {"1", "2"}, {"3", "4"}},
             {"[[1,2]|[3]]", false, {"1", "2"}, {"3"}},
             {"[[1,2]]", false},
             {"[[]|[]]", false},
             {"[", false},
             {" \n", false},
         }) {
        List first, second;
        EXPECT_EQ(ParseListPairText(c.text, first, second), c.ok) << c.text;
        EXPECT_EQ(first, c.first) << c.text;
        EXPECT_EQ(second, c.second) << c.text;
    }
}

} // namespace
} // namespace marrowfen
