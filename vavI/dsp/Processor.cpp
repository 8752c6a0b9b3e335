#include "dsp/Processor.h"

namespace TDSP {

int ProcessorType()
{
    return kSSE2Enabled;
}

} // namespace TDSP
