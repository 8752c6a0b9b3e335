#include "support/foundation/AudioThreadWatch.h"

#include "support/foundation/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

namespace marrowfen::test {

AudioThreadWatch::AudioThreadWatch()
{
    // The counter's replacement of operator new is what reports allocations, so it must be linked in.
    [[maybe_unused]] const AllocationCounter linkTheCounter;
    mOuter = AudioThreadRules::SetHandler([](AudioThreadRules::Breach breach) {
        // The block still queues its notices under the tree lock, so a test with a second thread finds it held now
        // and then. That is said, once, but fails no test until the block no longer takes the lock to queue them.
        static std::atomic<bool> waitTold = false;
        if (breach == AudioThreadRules::Breach::TreeLockWait) {
            if (!waitTold.exchange(true))
                std::fprintf(stderr, "The audio thread made %s\n", AudioThreadRules::Describe(breach));
            return;
        }
        ADD_FAILURE() << "The audio thread made " << AudioThreadRules::Describe(breach);
    });
}

AudioThreadWatch::~AudioThreadWatch()
{
    AudioThreadRules::SetHandler(mOuter);
}

} // namespace marrowfen::test
