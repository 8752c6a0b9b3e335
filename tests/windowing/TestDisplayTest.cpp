/*
 * Starts xmessage on the test display, waits for its window by title, presses the default button
 * with a simulated Return and expects that button's number, 7, as the program's exit code.
 */
#include "support/windowing/TestDisplay.h"
#include "support/windowing/ChildProcess.h"

#include <gtest/gtest.h>

namespace marrowfen::test {
namespace {

TEST(PrivateDisplay, DrivesAnotherProgram)
{
    TestDisplay& user = TestDisplay::Get();
    ChildProcess program({"xmessage", "-title", "Other (1)", "-buttons", "go:7", "-default", "go", "Hello"});
    const auto window = user.WaitForActiveWindow("Other (1)");
    ASSERT_TRUE(window);
    EXPECT_EQ(user.FindWindow("Other (1)").value().bounds, window->bounds);
    user.MoveMouse(window->bounds.Center());
    user.Key("Return");
    EXPECT_EQ(program.Wait(), 7);
}

} // namespace
} // namespace marrowfen::test
