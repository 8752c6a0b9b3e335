#include "support/foundation/AudioThreadWatch.h"

#include "support/foundation/AllocationCounter.h"

#include <gtest/gtest.h>

namespace marrowfen::test {

AudioThreadWatch::AudioThreadWatch()
{
    // The counter's replacement of operator new is what reports allocations, so it must be linked in.
    [[maybe_unused]] const AllocationCounter linkTheCounter;
    mOuter = AudioThreadRules::SetHandler([](AudioThreadRules::Breach breach) {
        ADD_FAILURE() << "The audio thread made " << AudioThreadRules::Describe(breach);
    });
}

AudioThreadWatch::~AudioThreadWatch()
{
    AudioThreadRules::SetHandler(mOuter);
}

} // namespace marrowfen::test
