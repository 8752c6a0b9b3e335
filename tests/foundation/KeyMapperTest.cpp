/*
 * Checks that a key sends its command to the node at the bound path only when the whole character
 * matches.
 */
#include <gmock/gmock.h>

#include "foundation/DLooper.h"
#include "foundation/parameters/DKeyMapper.h"
#include "support/foundation/MessageRecorder.h"

namespace marrowfen {
namespace {

// A second binding of the same key replaces the first, both forms of the path reach the node, and
// a key that is removed, unbound or aimed at no node sends nothing.
TEST(KeyMapperTest, SendsTheCommandOfExactlyTheBoundKey)
{
    DLooper app("app");
    auto* keys = app.MakeChild<DKeyMapper>();
    auto* switcher = app.MakeChild<test::MessageRecorder>("rs");
    keys->AddCommandKey(' ', ".app.rs", "replaced");
    keys->AddCommandKey(' ', ".app.rs", "playtoggle");
    keys->AddCommandKey('\r', "~app.rs", "recordtoggle");
    keys->AddCommandKey('x', ".app.nobody", "lost");
    keys->AddCommandKey('y', ".app.rs", "removed");
    keys->RemoveKey('y');

    // The low eight bits of the first two are Return and the space.
    for (const char32_t key : {U'\u010D', U'\u0120', U'x', U'y', U'z', U' ', U'\r'})
        keys->HandleKey(key);
    EXPECT_THAT(switcher->Commands(), testing::ElementsAre("playtoggle", "recordtoggle"));
}

} // namespace
} // namespace marrowfen
