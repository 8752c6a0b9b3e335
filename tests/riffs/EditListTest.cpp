/*
 * Checks how DEditList keeps edits in order on a timeline and ripples the later ones when one is
 * inserted, resized or removed. An edit reads as start, length, offset and item, and most tests
 * begin with the list from Make: A at 0, B at 100 and C at 150.
 */
#include "riffs/song/DEditList.h"

#include <gtest/gtest.h>

namespace marrowfen::test {
namespace {

using List = DEditList<const char*>;
using Edits = std::vector<List::Edit>;

// Items are compared as pointers, so each letter has a single named pointer for both the lists and
// the expectations.
const char *const A = "A", *const B = "B", *const C = "C", *const N = "N";

List Make(const Edits& edits = {{0, 100, 3, A}, {100, 50, 7, B}, {150, 200, 9, C}})
{
    List list;
    for (const List::Edit& edit : edits)
        list.InsertEdit(edit);
    return list;
}

TEST(EditList, InsertingPushesLaterEditsAndSplitsAnyButTheLast)
{
    // At 120 the new edit cuts B into lengths 20 and 30, and C moves from 150 to 180. At 100 it
    // lands on B's start and cuts nothing. At 200 it lies within C, the last edit, which stays
    // whole.
    const std::pair<int64_t, Edits> cases[] = {
        {120, {{0, 100, 3, A}, {100, 20, 7, B}, {120, 30, 5, N}, {150, 30, 20, B}, {180, 200, 9, C}}},
        {100, {{0, 100, 3, A}, {100, 30, 5, N}, {130, 50, 7, B}, {180, 200, 9, C}}},
        {200, {{0, 100, 3, A}, {100, 50, 7, B}, {150, 200, 9, C}, {200, 30, 5, N}}},
    };
    for (const auto& [start, expected] : cases) {
        List list = Make();
        list.AddEdit(N, start, 30, 5);
        EXPECT_EQ(list.Edits(), expected) << start;
    }
}

TEST(EditList, RemovingAndResizingRipple)
{
    List list = Make();
    // Position 120 lies inside B; only an edit's exact start removes it.
    EXPECT_FALSE(list.RippleRemoveEdit(120));
    // B grows by 30, so C moves to 180 and the list ends at 380, where a second A is added.
    // Removing A takes both, and the gap of 100 closes: B goes to 0 and C to 80.
    list.SetEditLength(100, 80);
    list.AddEdit(A, list.End(), 10, 0);
    EXPECT_EQ(list.RemoveItem(A), 2u);
    EXPECT_EQ(list.Edits(), (Edits{{0, 80, 7, B}, {80, 200, 9, C}}));
    // Unlike RemoveItem, this leaves the rest where it is: C stays at 80.
    EXPECT_EQ(list.RemoveFirstEdit(), B);
    EXPECT_EQ(list.Edits(), (Edits{{80, 200, 9, C}}));
    EXPECT_EQ(List().RemoveFirstEdit(), nullptr);
}

TEST(EditList, FindsStartsAndBoundaries)
{
    const List list = Make({{0, 100, 0, A}, {100, 50, 0, B}, {150, 200, 0, C}, {350, 50, 0, A}, {400, 10, 0, B}});
    const struct {
        // A boundary counts as the end of the edit before it, so 100 still starts at 0.
        // NextEditStart accepts the position itself, and a tie goes to the earlier boundary: 50
        // gives 0 and 51 gives 100.
        int64_t position, startAt, nextStart, nearest;
    } cases[] = {{0, 0, 0, 0},         {50, 0, 100, 0},      {51, 0, 100, 100},    {100, 0, 100, 100},
                 {126, 100, 150, 150}, {251, 150, 350, 350}, {1000, 350, 410, 410}};
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.position);
        EXPECT_EQ(list.EditStartAt(expected.position), expected.startAt);
        EXPECT_EQ(list.NextEditStart(expected.position), expected.nextStart);
        EXPECT_EQ(list.NearestEditBoundary(expected.position), expected.nearest);
    }
}

} // namespace
} // namespace marrowfen::test
