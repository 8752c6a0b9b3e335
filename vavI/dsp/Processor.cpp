/*
 * Reports one fixed instruction level, logged once by the initialiser of a function-local static.
 */
#include "dsp/Processor.h"

#include "foundation/DebugLog.h"

namespace TDSP {

int ProcessorType()
{
    static const int level = [] {
        marrowfen::DebugLog("DSP: ProcessorType = kSSE2Enabled\n");
        return kSSE2Enabled;
    }();
    return level;
}

} // namespace TDSP
