#pragma once

#include <string_view>

namespace marrowfen {

/// Debug builds check the promises that headers make about threads and states, and stop at the first one broken, so
/// that a test run shows where. Other builds log the breach and go on.
#ifdef FRETGROVE_CONTRACT_CHECKS
inline constexpr bool kChecksContracts = true;
#else
inline constexpr bool kChecksContracts = false;
#endif

/// Says what was broken: logs it, and in a build that checks, writes it to the standard error and aborts.
void BreakContract(std::string_view what);

} // namespace marrowfen
