/*
 * Logs a broken contract in every build, and does so first, because a checking build then aborts.
 */
#include "foundation/ContractChecks.h"

#include "foundation/DebugLog.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace marrowfen {

void BreakContract(std::string_view what)
{
    DebugLog("CONTRACT BROKEN: %s\n", std::string(what));
    if constexpr (kChecksContracts) {
        // The precision bounds the print, as a string_view need not end in a null.
        std::fprintf(stderr, "Contract broken: %.*s\n", static_cast<int>(what.size()), what.data());
        std::abort();
    }
}

} // namespace marrowfen
