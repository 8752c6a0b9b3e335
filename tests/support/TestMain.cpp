/*
 * Runs the linked GoogleTest tests in a private home, which is made before GoogleTest starts and
 * removed after the last test.
 */
#include "support/PrivateHome.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const marrowfen::test::PrivateHome home;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
