#include "foundation/AudioThreadRules.h"

#include <atomic>
#include <utility>

namespace marrowfen {
namespace {

thread_local bool tInSteadyBlock = false;
std::atomic<AudioThreadRules::Handler> gHandler = nullptr;

} // namespace

namespace AudioThreadRules {

void SetHandler(Handler handler)
{
    gHandler = handler;
}

bool InSteadyBlock()
{
    return tInSteadyBlock;
}

void Check([[maybe_unused]] const char* breach)
{
#ifdef FRETGROVE_AUDIO_THREAD_CHECKS
    if (!tInSteadyBlock)
        return;
    const DAudioTransition reporting;
    if (const Handler handler = gHandler)
        handler(breach);
#endif
}

} // namespace AudioThreadRules

DSteadyBlock::DSteadyBlock() : mOuter(std::exchange(tInSteadyBlock, true)) {}

DSteadyBlock::~DSteadyBlock()
{
    tInSteadyBlock = mOuter;
}

DAudioTransition::DAudioTransition() : mOuter(std::exchange(tInSteadyBlock, false)) {}

DAudioTransition::~DAudioTransition()
{
    tInSteadyBlock = mOuter;
}

} // namespace marrowfen
